/*
 * Asks which server to join and acts on the answer. The dialog and the state share record_: Enter
 * fills in the server name and opens the dialog, and Update looks at the result in each frame,
 * staying here until it is confirm or cancel.
 */
#include "client/state/state_server.h"

#include <memory>

#include "client/modal/modal_server.h"
#include "client/state/state_machine.h"
#include "client/state/state_ping.h"
#include "client/state/state_title.h"

namespace velorin::state {

StateServer::StateServer(vessa::common::Application& application, Audio& audio)
    : StateBase(application, audio) {}

void StateServer::Enter(const proto::ClientParameter& parameter) {
    EnterCommon("Entering server state", proto::AUDIO_MUSIC_MENU, parameter);
    // "SSL enable" starts ticked whatever the file says.
    record_.server = parameter_.server_name();
    AddStateOverlay("state server");
    gui_->AddModalWindow(std::make_unique<modal::ModalServer>("Select Server", record_));
}

void StateServer::Update(StateMachine& machine) {
    if (record_.result == modal::MODAL_RESULT_CONFIRM) {
        // The choice has to be in parameter_ before the next line, which builds the client from
        // it; the address is passed separately.
        parameter_.set_is_ssl_enable(record_.ssl_enable);
        auto client = std::make_unique<VelorinClient>(record_.server, parameter_);
        machine.ChangeState(std::make_unique<StatePing>(*application_, *audio_, std::move(client)));
    } else if (record_.result == modal::MODAL_RESULT_CANCEL) {
        machine.ChangeState(std::make_unique<StateTitle>(*application_, *audio_));
    }
}

void StateServer::Exit() {
    Log("Exit server state");
    gui_->DeleteWindow(kOverlayStateName);
}

}  // namespace velorin::state
