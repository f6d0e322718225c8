#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/device_interface.h"
#include "engine/input_interface.h"
#include "engine/vulkan/sdl_vulkan_context.h"
#include "engine/window_interface.h"

namespace vessa::vulkan {

// A hidden SDL window with a Vulkan instance, debug messenger and surface, for
// off-screen use: it runs a single frame at time 0 and has no screen.
class SDLVulkanNone : public WindowInterface {
  public:
    // Opens the hidden window and brings Vulkan up to the surface (engine name
    // "SDL - Vulkan - None"); see SDLVulkanContext for the steps and errors.
    explicit SDLVulkanNone(glm::uvec2 size);
    // The device first, then the messenger, surface, instance, window and SDL,
    // then the input handler.
    ~SDLVulkanNone() override;
    SDLVulkanNone(const SDLVulkanNone&) = delete;
    SDLVulkanNone& operator=(const SDLVulkanNone&) = delete;

    // Plugin Startup, NextFrame, device Display(0) and plugin Update(0)
    // (results not used); the loop callback is not called. The Vulkan device
    // refuses its plugin list, so with it Run fails with "Not implemented!".
    void Run(std::function<void()> loop_callback) override;
    void SetInputInterface(std::unique_ptr<InputInterface> input_interface) override;
    // Key callbacks and pixels per inch throw "Not implemented yet!".
    void AddKeyCallback(int key, std::function<bool()> callback) override;
    void RemoveKeyCallback(int key) override;
    void SetUniqueDevice(std::unique_ptr<DeviceInterface> device) override;
    // Throws "No device." before SetUniqueDevice.
    DeviceInterface& GetDevice() override;
    glm::uvec2 GetSize() const override { return size_; }
    glm::vec2 GetPixelPerInch(std::uint32_t screen) const override;
    glm::uvec2 GetDesktopSize() const override { return {0, 0}; }
    // The SDL_Window*.
    void* GetWindowContext() const override { return context_.GetWindow(); }
    // The VkInstance made by the constructor; creates nothing.
    void* CreateGraphicContext() override { return context_.GetInstance(); }
    void SetWindowTitle(const std::string& /*title*/) override {}
    // Stores the size and resizes the device; the mode is ignored.
    void Resize(glm::uvec2 size, FullScreenEnum full_screen_enum) override;
    FullScreenEnum GetFullScreenEnum() const override { return FullScreenEnum::WINDOW; }
    WindowEnum GetWindowEnum() const override { return WindowEnum::NONE; }

    // What a Vulkan device is built on besides the instance.
    VkSurfaceKHR* GetSurface() { return context_.GetSurface(); }
    vk::DispatchLoaderDynamic* GetDispatch() { return context_.GetDispatch(); }

  private:
    glm::uvec2 size_;
    std::unique_ptr<DeviceInterface> device_;
    std::unique_ptr<InputInterface> input_interface_;
    SDLVulkanContext context_;
};

}  // namespace vessa::vulkan
