#include "client/modal/modal_character.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

#include <imgui.h>

#include "client/modal/text_field.h"

namespace velorin::modal {

namespace {

constexpr char kWaitingText[] = "Creating the character...";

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
                               const std::vector<proto::ColorParameter>& colors,
                               CreateCharacterFunction create)
    : ModalWindow(name), record_(&record), colors_(colors), create_(std::move(create)) {
    if (colors_.empty()) throw std::invalid_argument("ModalCharacter needs at least one colour.");
    record_->color = colors_.front().color();
}

void ModalCharacter::StartCreating(const proto::Vector3& color) {
    std::promise<std::string> promise;
    creating_ = promise.get_future();
    // Detached: the thread holds the shared answer through its promise, so the
    // dialog can go while the server is still asked.
    std::thread([create = create_, name = record_->name, color,
                 promise = std::move(promise)]() mutable {
        try {
            promise.set_value(create(name, color));
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }).detach();
}

bool ModalCharacter::TakeAnswer() {
    if (!creating_.valid() ||
        creating_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return false;
    }
    notice_ = creating_.get();
    return notice_.empty();
}

bool ModalCharacter::DrawCallback() {
    if (TakeAnswer()) {
        record_->result = MODAL_RESULT_CONFIRM;
        Finish();
        return true;
    }
    const bool waiting = creating_.valid();
    if (waiting) {
        ImGui::TextUnformatted(kWaitingText);
    } else if (!notice_.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.75f, 0.35f, 1.0f));
        ImGui::TextUnformatted(notice_.c_str());
        ImGui::PopStyleColor();
    }
    ImGui::BeginDisabled(waiting);
    BlankFreeTextField("Name", buffer_, record_->name);
    for (std::size_t index = 0; index < colors_.size(); ++index) {
        if (index > 0) ImGui::SameLine();
        // Buttons are told apart by their place, so that two colours of the
        // same name are both usable.
        ImGui::PushID(static_cast<int>(index));
        const bool clicked = ColorButton(colors_[index]);
        ImGui::PopID();
        if (clicked && !waiting && !record_->name.empty()) {
            record_->color = colors_[index].color();
            StartCreating(record_->color);
        }
    }
    ImGui::EndDisabled();
    return true;
}

}  // namespace velorin::modal
