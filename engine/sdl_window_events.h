#pragma once

#include <SDL.h>
#include <glm/vec2.hpp>

#include "engine/input_interface.h"
#include "engine/window_enums.h"

namespace vessa {

// Hands an event no plugin or key binding took to the input handler: keys (as
// the low 8 bits of their key code), mouse motion, buttons (mask 1 left, 2
// right, 4 middle, 8 and 16 the extra buttons) and a non-zero wheel. Returns
// the handler's answer, true for every other event; false asks the loop to end.
bool DispatchToInputHandler(InputInterface& input, const SDL_Event& event, double dt);

// Switches an SDL window to a full-screen mode (or back to a window) and gives
// it the size. Throws "Error switching to fullscreen mode: {}" with SDL's error.
void SwitchSDLWindowMode(SDL_Window* window, FullScreenEnum full_screen_enum, glm::uvec2 size);

}  // namespace vessa
