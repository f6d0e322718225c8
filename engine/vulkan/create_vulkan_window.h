#pragma once

#include <memory>

#include <glm/vec2.hpp>

#include "engine/window_enums.h"
#include "engine/window_interface.h"

namespace vessa::vulkan {

// The window factory's Vulkan branch: NONE opens the hidden SDLVulkanNone,
// SDL2 the visible SDLVulkanWindow; either gets a Vulkan Device on its
// instance, surface and dispatch table. Empty when the window gives no
// instance; throws "Unsupported window enum." for another window kind.
std::unique_ptr<WindowInterface> CreateVulkanWindow(WindowEnum window_enum, glm::uvec2 size);

}  // namespace vessa::vulkan
