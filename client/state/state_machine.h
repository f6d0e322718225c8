#pragma once

#include <memory>

#include "client/state/state_interface.h"
#include "proto/client_parameter.pb.h"

namespace velorin::state {

// Holds the client's current state and hands over from one to the next.
class StateMachine {
  public:
    // Copies the parameters and enters first with the copy.
    StateMachine(std::unique_ptr<StateInterface> first, const proto::ClientParameter& parameter);
    // Exits the current state, then destroys it.
    ~StateMachine();
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    // The current state's update; once per frame.
    void Update();
    // Exits and destroys the current state, then enters next with the
    // parameters. Called by the current state as the last thing its update
    // does, since that state is gone when the call returns.
    void ChangeState(std::unique_ptr<StateInterface> next);

  private:
    std::unique_ptr<StateInterface> current_;
    proto::ClientParameter parameter_;
};

}  // namespace velorin::state
