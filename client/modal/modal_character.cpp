#include "client/modal/modal_character.h"

#include <stdexcept>

#include <imgui.h>

#include "client/modal/text_field.h"

namespace velorin::modal {

namespace {

// Draws one colour's button in that colour; true when it was clicked. A light
// colour gets a black label, so that "white" or "yellow" stays readable.
bool ColorButton(const proto::ColorParameter& color) {
    const ImVec4 fill(static_cast<float>(color.color().x()), static_cast<float>(color.color().y()),
                      static_cast<float>(color.color().z()), 1.0f);
    const float luminance = 0.2126f * fill.x + 0.7152f * fill.y + 0.0722f * fill.z;
    const ImVec4 label =
        luminance > 0.6f ? ImVec4(0.0f, 0.0f, 0.0f, 1.0f) : ImGui::GetStyleColorVec4(ImGuiCol_Text);
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
    ImGui::PushStyleColor(ImGuiCol_Text, label);
    const bool clicked = ImGui::Button(color.name().c_str());
    ImGui::PopStyleColor(4);
    return clicked;
}

}  // namespace

ModalCharacter::ModalCharacter(const std::string& name, CharacterRecord& record,
                               const std::vector<proto::ColorParameter>& colors)
    : ModalWindow(name), record_(&record), colors_(colors) {
    if (colors_.empty()) throw std::invalid_argument("ModalCharacter needs at least one colour.");
    record_->color = colors_.front().color();
}

bool ModalCharacter::DrawCallback() {
    if (!notice_.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.75f, 0.35f, 1.0f));
        ImGui::TextUnformatted(notice_.c_str());
        ImGui::PopStyleColor();
    }
    BlankFreeTextField("Name", buffer_, record_->name);
    for (std::size_t index = 0; index < colors_.size(); ++index) {
        if (index > 0) ImGui::SameLine();
        // Buttons are told apart by their place, so that two colours of the
        // same name are both usable.
        ImGui::PushID(static_cast<int>(index));
        const bool clicked = ColorButton(colors_[index]);
        ImGui::PopID();
        if (clicked && !record_->name.empty()) {
            record_->result = MODAL_RESULT_CONFIRM;
            record_->color = colors_[index].color();
            Finish();
        }
    }
    return true;
}

}  // namespace velorin::modal
