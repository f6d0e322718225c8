#include "client/state/state_character.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "client/modal/modal_character.h"
#include "client/state/state_machine.h"
#include "client/state/state_play.h"

namespace velorin::state {

namespace {

// What the dialog says when it opens again after a failed creation.
std::string FailureNotice(grpc::StatusCode code) {
    switch (code) {
        case grpc::StatusCode::ALREADY_EXISTS:
        case grpc::StatusCode::INVALID_ARGUMENT:
            return "The server refused that name. Try another.";
        case grpc::StatusCode::DEADLINE_EXCEEDED:
        case grpc::StatusCode::UNAVAILABLE:
        case grpc::StatusCode::CANCELLED:
            return "The server did not answer. Try again.";
        default:
            return "The server refused the character. Try again.";
    }
}

}  // namespace

StateCharacter::StateCharacter(vessa::common::Application& application, Audio& audio,
                               std::unique_ptr<VelorinClient> client, std::string notice)
    : StateWithClient(application, audio, std::move(client)), notice_(std::move(notice)) {}

void StateCharacter::Enter(const proto::ClientParameter& parameter) {
    EnterCommon("Entering character state", proto::AUDIO_MUSIC_MENU, parameter);
    const auto colors = client_->GetColorParameters();
    if (colors.empty()) throw std::runtime_error("No colors found?");
    auto dialog = std::make_unique<modal::ModalCharacter>("Select Character", record_, colors);
    dialog->SetNotice(notice_);
    gui_->AddModalWindow(std::move(dialog));
}

void StateCharacter::Update(StateMachine& machine) {
    if (record_.result != modal::MODAL_RESULT_CONFIRM) return;
    grpc::StatusCode code = grpc::StatusCode::OK;
    if (client_->CreateCharacter(record_.name, record_.color, &code)) {
        machine.ChangeState(
            std::make_unique<StatePlay>(*application_, *audio_, std::move(client_)));
    } else {
        machine.ChangeState(std::make_unique<StateCharacter>(
            *application_, *audio_, std::move(client_), FailureNotice(code)));
    }
}

void StateCharacter::Exit() {
    Log("Exit character state");
}

}  // namespace velorin::state
