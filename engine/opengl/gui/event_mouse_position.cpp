/*
 * Carries the mouse position from SDL events to ImGui's input through one optional value.
 */
#include "engine/opengl/gui/event_mouse_position.h"

namespace vessa::opengl::gui {

void EventMousePosition::ProcessEvent(const SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION) {
        position_ = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) {
        position_.reset();
    }
}

void EventMousePosition::Apply(ImGuiIO& io) const {
    // A valid position from the back end wins; with nothing stored, MousePos stays as it was.
    if (position_ && !ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = *position_;
}

}  // namespace vessa::opengl::gui
