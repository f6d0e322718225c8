#pragma once

#include <memory>

#include "client/modal/records.h"
#include "client/state/state_base.h"

namespace velorin::state {

// Asks for the character's name and colour; the dialog creates the character
// on the server without holding the frames, and asks again, saying why, when
// the server refuses it. Play starts once it is made.
class StateCharacter : public StateWithClient {
  public:
    StateCharacter(vessa::common::Application& application, Audio& audio,
                   std::unique_ptr<VelorinClient> client);

    // Throws "No colors found?" when the game's rules offer no colour (no ping
    // has brought them).
    void Enter(const proto::ClientParameter& parameter) override;
    void Update(StateMachine& machine) override;
    void Exit() override;

  private:
    modal::CharacterRecord record_;
};

}  // namespace velorin::state
