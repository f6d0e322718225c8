#include "client/state/state_character.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "client/modal/modal_character.h"
#include "client/state/character_refusal.h"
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
    // The dialog creates on a thread of its own and does not wait for it when
    // it goes, so the creation must not hold this state or the client.
    auto create = client_->DetachedCreate();
    gui_->AddModalWindow(std::make_unique<modal::ModalCharacter>(
        "Select Character", record_, colors,
        [create = std::move(create)](const std::string& name, const proto::Vector3& color) {
            const grpc::Status status = create(name, color);
            return status.ok() ? std::string() : CharacterRefusalText(status);
        }));
}

void StateCharacter::Update(StateMachine& machine) {
    if (record_.result != modal::MODAL_RESULT_CONFIRM) return;
    machine.ChangeState(std::make_unique<StatePlay>(*application_, *audio_, std::move(client_)));
}

void StateCharacter::Exit() {
    Log("Exit character state");
}

}  // namespace velorin::state
