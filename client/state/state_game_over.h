#pragma once

#include <memory>

#include "client/state/state_question.h"

namespace velorin::state {

// The end of a game, by death or victory: "Respawn" creates a new character on
// the same connection, "Exit" disconnects and goes back to the title.
class StateGameOver : public StateQuestion {
  public:
    void Update(StateMachine& machine) override;

  protected:
    using StateQuestion::StateQuestion;
};

// The own character's mass fell to 1.
class StateDeath : public StateGameOver {
  public:
    StateDeath(vessa::common::Application& application, Audio& audio,
               std::unique_ptr<VelorinClient> client);

  protected:
    std::unique_ptr<vessa::gui::GuiWindowInterface> MakeDialog() override;
};

// The own character reached the victory size.
class StateVictory : public StateGameOver {
  public:
    StateVictory(vessa::common::Application& application, Audio& audio,
                 std::unique_ptr<VelorinClient> client);

  protected:
    std::unique_ptr<vessa::gui::GuiWindowInterface> MakeDialog() override;
};

}  // namespace velorin::state
