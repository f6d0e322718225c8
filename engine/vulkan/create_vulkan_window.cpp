/*
 * Builds a window of the requested kind and gives it a Vulkan device before handing it out. The
 * kind only selects a template argument; the steps are the same for both: window, then its
 * instance, then the device.
 */
#include "engine/vulkan/create_vulkan_window.h"

#include <stdexcept>

#include "engine/vulkan/device.h"
#include "engine/vulkan/sdl_vulkan_none.h"
#include "engine/vulkan/sdl_vulkan_window.h"

namespace vessa::vulkan {

namespace {

template <typename Window>
std::unique_ptr<WindowInterface> CreateWindowWithDevice(glm::uvec2 size) {
    auto window = std::make_unique<Window>(size);
    auto* instance = static_cast<VkInstance>(window->CreateGraphicContext());
    if (instance == VK_NULL_HANDLE) {
        return nullptr;
    }
    // The window takes ownership of the device, while the device keeps the window's surface and
    // dispatch pointers. The window must therefore release the device before its own context.
    window->SetUniqueDevice(
        std::make_unique<Device>(instance, size, window->GetSurface(), window->GetDispatch()));
    return window;
}

}  // namespace

std::unique_ptr<WindowInterface> CreateVulkanWindow(WindowEnum window_enum, glm::uvec2 size) {
    switch (window_enum) {
        case WindowEnum::NONE:
            return CreateWindowWithDevice<SDLVulkanNone>(size);
        case WindowEnum::SDL2:
            return CreateWindowWithDevice<SDLVulkanWindow>(size);
        default:
            throw std::runtime_error("Unsupported window enum.");
    }
}

}  // namespace vessa::vulkan
