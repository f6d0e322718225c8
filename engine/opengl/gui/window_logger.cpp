#include "engine/opengl/gui/window_logger.h"

#include <array>
#include <stdexcept>
#include <utility>

#include <imgui.h>

namespace vessa::gui {

namespace {

const std::array<ImVec4, 7> kLevelColours = {
    ImVec4(0.5f, 0.5f, 0.5f, 1.0f),  // trace
    ImVec4(0.0f, 1.0f, 0.0f, 1.0f),  // debug
    ImVec4(1.0f, 1.0f, 1.0f, 1.0f),  // info
    ImVec4(1.0f, 1.0f, 0.5f, 1.0f),  // warn
    ImVec4(1.0f, 0.5f, 0.5f, 1.0f),  // err
    ImVec4(1.0f, 0.0f, 0.0f, 1.0f),  // critical
    ImVec4(1.0f, 1.0f, 1.0f, 1.0f),  // off
};

// The text colour of a log level: spdlog's trace 0 to off 6.
ImVec4 LogLevelColour(std::int32_t level) {
    if (level < 0 || level >= static_cast<std::int32_t>(kLevelColours.size())) {
        throw std::runtime_error("Unknown log level!");
    }
    return kLevelColours[static_cast<std::size_t>(level)];
}

}  // namespace

WindowLogger::WindowLogger(std::string name)
    : WindowLogger(Logger::GetInstance(), std::move(name)) {}

WindowLogger::WindowLogger(Logger& logger, std::string name)
    : logger_(&logger), name_(std::move(name)) {}

bool WindowLogger::DrawCallback() {
    ImGui::BeginChild("Scrolling", ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_None);
    for (const LogLine& line : logger_->GetLast(kLineCount)) {
        ImGui::PushStyleColor(ImGuiCol_Text, LogLevelColour(line.level));
        ImGui::TextUnformatted(line.text.data(), line.text.data() + line.text.size());
        ImGui::PopStyleColor();
    }
    // Scrolled to the bottom: stay there as lines arrive.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    return true;
}

}  // namespace vessa::gui
