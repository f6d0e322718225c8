#pragma once

#include <optional>

#include <SDL_events.h>
#include <imgui.h>

namespace vessa::opengl::gui {

// ImGui 1.86's SDL back end takes the mouse position from SDL's mouse state,
// and only while the window has the mouse or keyboard focus, which a hidden
// window (or one fed with synthetic events) never gets. SDL's motion events
// carry the position as well: this keeps the last one and hands it to ImGui
// in the frames where the back end found none, as newer back ends do.
class EventMousePosition {
  public:
    // Motion stores the position; the mouse leaving the window forgets it.
    void ProcessEvent(const SDL_Event& event);
    // After the SDL back end's new frame.
    void Apply(ImGuiIO& io) const;

  private:
    std::optional<ImVec2> position_;
};

}  // namespace vessa::opengl::gui
