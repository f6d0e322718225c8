#pragma once

#include <memory>

#include "client/state/state_question.h"

namespace velorin::state {

// The server is gone or did not answer: ping again with the same client, or
// give up and go back to the title.
class StateDisconnected : public StateQuestion {
  public:
    StateDisconnected(vessa::common::Application& application, Audio& audio,
                      std::unique_ptr<VelorinClient> client);

    // Throws "Unknown button result?" for an answer other than 0, 1 and 2.
    void Update(StateMachine& machine) override;

  protected:
    std::unique_ptr<vessa::gui::GuiWindowInterface> MakeDialog() override;
};

}  // namespace velorin::state
