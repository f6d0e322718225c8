#pragma once

#include "engine/name_interface.h"

namespace vessa::gui {

// A window the GUI plugin draws: a named sub-window, an overlay or the modal
// dialog. The plugin opens the ImGui window; the implementation only draws its
// contents.
struct GuiWindowInterface : public NameInterface {
    // Draws the contents into the current ImGui window; false asks the
    // application to stop.
    virtual bool DrawCallback() = 0;
    // For a modal dialog: true once it is finished and may be closed.
    virtual bool End() = 0;
};

}  // namespace vessa::gui
