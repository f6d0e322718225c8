#pragma once

#include "client/modal/records.h"
#include "client/state/state_base.h"

namespace velorin::state {

// Asks for the server's address and whether to use TLS, then connects.
class StateServer : public StateBase {
  public:
    StateServer(vessa::common::Application& application, Audio& audio);

    void Enter(const proto::ClientParameter& parameter) override;
    void Update(StateMachine& machine) override;
    void Exit() override;

  private:
    modal::ServerRecord record_;
};

}  // namespace velorin::state
