#include "client/state/state_ping.h"

#include <utility>

#include "client/modal/modal_ping.h"
#include "client/state/state_character.h"
#include "client/state/state_disconnected.h"
#include "client/state/state_machine.h"

namespace velorin::state {

StatePing::StatePing(vessa::common::Application& application, Audio& audio,
                     std::unique_ptr<VelorinClient> client)
    : StateWithClient(application, audio, std::move(client)) {}

void StatePing::Enter(const proto::ClientParameter& parameter) {
    EnterCommon("Entering ping state", proto::AUDIO_MUSIC_MENU, parameter);
    AddStateOverlay("state server");
    // The dialog pings on a thread of its own and does not wait for it when the
    // player cancels, so the ping must not hold this state or the client: the
    // detached ping fails at once, or is cancelled, once the client is gone.
    auto ping = client_->DetachedPing(kPingValue);
    gui_->AddModalWindow(
        std::make_unique<modal::ModalPing>("Select Server", ping_params_, [ping = std::move(ping)] {
            return ping() != 0 ? modal::ModalPingParams{kPingValue, modal::MODAL_RESULT_CONFIRM}
                               : modal::ModalPingParams{0, modal::MODAL_RESULT_CANCEL};
        }));
}

void StatePing::Update(StateMachine& machine) {
    if (ping_params_.result == modal::MODAL_RESULT_CONFIRM) {
        machine.ChangeState(
            std::make_unique<StateCharacter>(*application_, *audio_, std::move(client_)));
    } else if (ping_params_.result == modal::MODAL_RESULT_CANCEL) {
        machine.ChangeState(
            std::make_unique<StateDisconnected>(*application_, *audio_, std::move(client_)));
    }
}

void StatePing::Exit() {
    Log("Exiting ping state");
    gui_->DeleteWindow(kOverlayStateName);
}

}  // namespace velorin::state
