#include "client/state/state_character.h"

#include <stdexcept>
#include <utility>

#include "client/modal/modal_character.h"
#include "client/state/state_machine.h"
#include "client/state/state_play.h"

namespace velorin::state {

StateCharacter::StateCharacter(vessa::common::Application& application, Audio& audio,
                               std::unique_ptr<VelorinClient> client)
    : StateWithClient(application, audio, std::move(client)) {}

void StateCharacter::Enter(const proto::ClientParameter& parameter) {
    EnterCommon("Entering character state", proto::AUDIO_MUSIC_MENU, parameter);
    const auto colors = client_->GetColorParameters();
    if (colors.empty()) throw std::runtime_error("No colors found?");
    gui_->AddModalWindow(
        std::make_unique<modal::ModalCharacter>("Select Character", record_, colors));
}

void StateCharacter::Update(StateMachine& machine) {
    if (record_.result != modal::MODAL_RESULT_CONFIRM) return;
    if (client_->CreateCharacter(record_.name, record_.color)) {
        machine.ChangeState(
            std::make_unique<StatePlay>(*application_, *audio_, std::move(client_)));
    } else {
        machine.ChangeState(
            std::make_unique<StateCharacter>(*application_, *audio_, std::move(client_)));
    }
}

void StateCharacter::Exit() {
    Log("Exit character state");
}

}  // namespace velorin::state
