/*
 * Carries text between std::string and the fixed, NUL-terminated buffers that ImGui's text input
 * edits in place.
 */
#include "client/modal/text_field.h"

#include <algorithm>

#include <imgui.h>

namespace velorin::modal {

void FillTextBuffer(std::span<char> buffer, const std::string& text) {
    std::fill(buffer.begin(), buffer.end(), '\0');
    // Without this return, size() - 1 would wrap around to a huge length.
    if (buffer.empty()) return;
    const std::size_t length = std::min(text.size(), buffer.size() - 1);
    std::copy_n(text.begin(), length, buffer.begin());
}

void BlankFreeTextField(const char* label, std::span<char> buffer, std::string& target) {
    if (ImGui::InputText(label, buffer.data(), buffer.size(), ImGuiInputTextFlags_CharsNoBlank)) {
        target = buffer.data();
    }
}

}  // namespace velorin::modal
