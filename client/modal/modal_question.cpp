/*
 * Draws the text and both buttons each frame; a click writes the answer through the caller's
 * reference and then marks the dialog done, so the answer is in place before End() returns true.
 */
#include "client/modal/modal_question.h"

#include <utility>

#include <imgui.h>

#include "client/modal/records.h"

namespace velorin::modal {

ModalQuestion::ModalQuestion(const std::string& name, std::int32_t& result, std::string text,
                             std::string confirm_label, std::string cancel_label)
    : ModalWindow(name),
      result_(&result),
      text_(std::move(text)),
      confirm_label_(std::move(confirm_label)),
      cancel_label_(std::move(cancel_label)) {}

bool ModalQuestion::DrawCallback() {
    ImGui::TextUnformatted(text_.c_str());
    if (ImGui::Button(confirm_label_.c_str())) {
        *result_ = MODAL_RESULT_CONFIRM;
        // Only sets a flag; the rest of the frame is still drawn.
        Finish();
    }
    ImGui::SameLine();
    if (ImGui::Button(cancel_label_.c_str())) {
        *result_ = MODAL_RESULT_CANCEL;
        Finish();
    }
    return true;
}

}  // namespace velorin::modal
