#pragma once

#include "engine/window_interface.h"

namespace vessa::view {

// The engine developer's inspector on a window with an OpenGL device: the GUI
// plugin with the log window "Logger", starting in the game presentation (the
// level's picture filling the window). F1 switches to the windowed
// presentation (the log window and every texture of the level) and back. The
// GUI never keeps key presses from the window's key bindings.
void AddInspector(WindowInterface& window);

}  // namespace vessa::view
