#pragma once

#include <memory>

#include <glm/vec2.hpp>

#include "engine/window_enums.h"
#include "engine/window_interface.h"

namespace vessa::opengl {

// Opens a window of the given kind with its graphic context and gives it a
// device for that context: for OPENGL, NONE builds the hidden one-frame
// SDLOpenGLNone and SDL2 the visible SDLOpenGLWindow; for VULKAN, the windows
// of vulkan::CreateVulkanWindow. An empty result means the window gave no
// context. Throws "Unsupported device enum." for another device kind and
// "Unsupported window enum." for an unknown window kind.
std::unique_ptr<WindowInterface> CreateSDLWindow(WindowEnum window_enum, DeviceEnum device_enum,
                                                 glm::uvec2 size);

}  // namespace vessa::opengl
