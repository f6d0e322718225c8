#pragma once

#include <cstdint>

#include <SDL.h>
#include <glm/vec2.hpp>
#include <vulkan/vulkan.hpp>

#include "engine/logger.h"

namespace vessa::vulkan {

// What both Vulkan windows hold besides their device: the SDL window with
// Vulkan support, the engine logger, the Vulkan 1.3 instance with its dynamic
// dispatch table and debug messenger, and the window surface.
class SDLVulkanContext {
  public:
    // Initialises SDL video, loads the Vulkan library, opens the window
    // ("Vulkan Headless", window_flags besides SDL_WINDOW_VULKAN), logs
    // "Extension: {}" for each instance extension SDL asks for and for
    // "VK_EXT_debug_utils", creates the instance (application "Vessa", the
    // given engine name, versions 0.5.1, API 1.3.0, no layers), fills the
    // dispatch table, creates the debug messenger and the surface. Throws with
    // SDL's error for an SDL step and Vulkan-Hpp's exception for a failed
    // Vulkan call; what was made before a failure is released.
    SDLVulkanContext(glm::uvec2 size, std::uint32_t window_flags, const char* engine_name);
    // Releases the messenger, the surface, the instance, the window, the
    // Vulkan library and SDL, in this order.
    ~SDLVulkanContext();
    SDLVulkanContext(const SDLVulkanContext&) = delete;
    SDLVulkanContext& operator=(const SDLVulkanContext&) = delete;

    SDL_Window* GetWindow() const { return sdl_window_; }
    VkInstance GetInstance() const { return instance_; }
    VkSurfaceKHR* GetSurface() { return &surface_; }
    vk::DispatchLoaderDynamic* GetDispatch() { return &dispatch_; }

  private:
    void Release() noexcept;

    SDL_Window* sdl_window_ = nullptr;
    Logger* logger_ = &Logger::GetInstance();
    VkInstance instance_ = VK_NULL_HANDLE;
    vk::DispatchLoaderDynamic dispatch_;
    VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    bool sdl_initialised_ = false;
    bool library_loaded_ = false;
};

}  // namespace vessa::vulkan
