#pragma once

#include <SDL.h>

#include <memory>

#include "engine/device_interface.h"
#include "engine/logger.h"

namespace vessa::opengl {

// Asks SDL for a double-buffered OpenGL 4.5 core, forward-compatible context
// with a 24-bit depth and an 8-bit stencil buffer. Applies to the windows and
// contexts created afterwards.
void SetOpenGLContextAttributes();

// Creates the OpenGL context of window, makes it current without vertical
// synchronisation, loads the OpenGL functions and routes the driver's debug
// output into the log. Throws with SDL's error text when SDL cannot create the
// context.
SDL_GLContext CreateOpenGLContext(SDL_Window* window, Logger& logger);

// Tears a window down: the device first (it releases its GPU objects while its
// context still exists), then the context, the window, and SDL.
void DestroyDeviceAndWindow(std::unique_ptr<DeviceInterface>& device, SDL_Window* window);

}  // namespace vessa::opengl
