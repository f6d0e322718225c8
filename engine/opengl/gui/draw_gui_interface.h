#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/opengl/gui/gui_window_interface.h"
#include "engine/plugin_interface.h"

namespace vessa::gui {

// The GUI plugin: draws named sub-windows, overlays and one modal dialog at a
// time over the rendered frame. Owns every window given to it.
class DrawGuiInterface : public PluginInterface {
  public:
    // Adds a named sub-window, shown in the windowed presentation; a name
    // already present keeps its window and the new one is dropped.
    virtual void AddWindow(std::unique_ptr<GuiWindowInterface>&& window) = 0;
    // Adds an overlay at a fixed place, shown in the game presentation; a name
    // already present keeps its overlay and the new one is dropped.
    virtual void AddOverlayWindow(glm::vec2 position, glm::vec2 size,
                                  std::unique_ptr<GuiWindowInterface>&& window) = 0;
    // Replaces the modal dialog.
    virtual void AddModalWindow(std::unique_ptr<GuiWindowInterface>&& window) = 0;
    // A sub-window or overlay by name.
    virtual GuiWindowInterface& GetWindow(const std::string& name) = 0;
    // Names of the sub-windows (not the overlays), ascending.
    virtual std::vector<std::string> GetWindowTitles() const = 0;
    // Removes the name from the sub-windows and the overlays.
    virtual void DeleteWindow(const std::string& name) = 0;
    // True selects the windowed presentation, false the game presentation.
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    // True: PollEvent never reports an event as consumed.
    virtual void SetKeyboardPassthrough(bool passthrough) = 0;
    virtual bool IsKeyboardPassthrough() const = 0;
};

}  // namespace vessa::gui
