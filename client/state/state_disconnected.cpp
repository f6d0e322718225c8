#include "client/state/state_disconnected.h"

#include <stdexcept>
#include <utility>

#include "client/modal/modal_disconnected.h"
#include "client/state/state_machine.h"
#include "client/state/state_ping.h"
#include "client/state/state_title.h"

namespace velorin::state {

StateDisconnected::StateDisconnected(vessa::common::Application& application, Audio& audio,
                                     std::unique_ptr<VelorinClient> client)
    : StateQuestion(application, audio, std::move(client),
                    {"State disconnected entered", "State disconnected exited",
                     proto::AUDIO_MUSIC_MENU, "state disconnected"}) {}

std::unique_ptr<vessa::gui::GuiWindowInterface> StateDisconnected::MakeDialog() {
    return std::make_unique<modal::ModalDisconnected>("Disconnected", result_);
}

void StateDisconnected::Update(StateMachine& machine) {
    switch (result_) {
        case modal::MODAL_RESULT_NONE:
            return;
        case modal::MODAL_RESULT_CONFIRM: {
            // A client whose stream has ended never streams again: reconnecting
            // after a lost server needs a new connection. A client still
            // streaming (a cancelled or failed ping) pings again as it is.
            auto client = client_->IsConnected() ? std::move(client_) : client_->Reconnect();
            machine.ChangeState(
                std::make_unique<StatePing>(*application_, *audio_, std::move(client)));
            return;
        }
        case modal::MODAL_RESULT_CANCEL:
            // The client goes with this state.
            machine.ChangeState(std::make_unique<StateTitle>(*application_, *audio_));
            return;
        default:
            throw std::runtime_error("Unknown button result?");
    }
}

}  // namespace velorin::state
