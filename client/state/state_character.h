#pragma once

#include <memory>
#include <string>

#include "client/modal/records.h"
#include "client/state/state_base.h"

namespace velorin::state {

// Asks for the character's name and colour and creates it on the server; a
// refused creation asks again, saying why.
class StateCharacter : public StateWithClient {
  public:
    // notice: what the dialog says above the name field, "" for nothing.
    StateCharacter(vessa::common::Application& application, Audio& audio,
                   std::unique_ptr<VelorinClient> client, std::string notice = "");

    // Throws "No colors found?" when the game's rules offer no colour (no ping
    // has brought them).
    void Enter(const proto::ClientParameter& parameter) override;
    // Creating the character waits for the server's answer.
    void Update(StateMachine& machine) override;
    void Exit() override;

  private:
    modal::CharacterRecord record_;
    std::string notice_;
};

}  // namespace velorin::state
