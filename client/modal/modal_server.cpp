/*
 * Edits the caller's record in place: address and TLS choice change as the player edits them, so
 * "Cancel" does not undo them and only result tells the buttons apart.
 */
#include "client/modal/modal_server.h"

#include <imgui.h>

#include "client/modal/text_field.h"

namespace velorin::modal {

ModalServer::ModalServer(const std::string& name, ServerRecord& record)
    : ModalWindow(name), record_(&record) {
    // A longer address stays whole in the record until the field is edited.
    FillTextBuffer(buffer_, record.server);
}

bool ModalServer::DrawCallback() {
    BlankFreeTextField("Server", buffer_, record_->server);
    ImGui::Checkbox("SSL enable", &record_->ssl_enable);
    if (ImGui::Button("Connect")) {
        record_->result = MODAL_RESULT_CONFIRM;
        Finish();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) {
        record_->result = MODAL_RESULT_CANCEL;
        Finish();
    }
    return true;
}

}  // namespace velorin::modal
