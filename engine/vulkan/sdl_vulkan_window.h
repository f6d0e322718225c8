#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>
#include <glm/vec2.hpp>

#include "engine/device_interface.h"
#include "engine/input_interface.h"
#include "engine/vulkan/sdl_vulkan_context.h"
#include "engine/window_interface.h"

namespace vessa::vulkan {

// The visible SDL window with a Vulkan instance, debug messenger and surface.
// Nothing is drawn yet: Run makes one pass of the event loop and then fails.
class SDLVulkanWindow : public WindowInterface {
  public:
    // Opens the window and brings Vulkan up to the surface (engine name "SDL -
    // Vulkan - Window"); see SDLVulkanContext for the steps and errors.
    explicit SDLVulkanWindow(glm::uvec2 size);
    // The device first, then the messenger, surface, instance, window and SDL,
    // then the input handler.
    ~SDLVulkanWindow() override;
    SDLVulkanWindow(const SDLVulkanWindow&) = delete;
    SDLVulkanWindow& operator=(const SDLVulkanWindow&) = delete;

    // One frame: plugin Startup, events to the plugins and then to the event
    // dispatch, NextFrame, device Display, plugin Update, the title "SDL
    // Vulkan - " with the frame rate, the loop callback; then throws
    // "Implement swap window.". The Vulkan device refuses its plugin list, so
    // with it Run fails at once with "Not implemented!".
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
    // The size of the display holding the window, asked of SDL at each call;
    // (0, 0) when SDL cannot tell.
    glm::uvec2 GetDesktopSize() const override;
    // The SDL_Window*.
    void* GetWindowContext() const override { return context_.GetWindow(); }
    // The VkInstance made by the constructor; creates nothing.
    void* CreateGraphicContext() override { return context_.GetInstance(); }
    void SetWindowTitle(const std::string& title) override;
    // As the OpenGL window: a new mode switches SDL's full screen and sets the
    // size; the device is resized in every case.
    void Resize(glm::uvec2 size, FullScreenEnum full_screen_enum) override;
    FullScreenEnum GetFullScreenEnum() const override { return full_screen_enum_; }
    WindowEnum GetWindowEnum() const override { return WindowEnum::SDL2; }

    // What a Vulkan device is built on besides the instance.
    VkSurfaceKHR* GetSurface() { return context_.GetSurface(); }
    vk::DispatchLoaderDynamic* GetDispatch() { return context_.GetDispatch(); }

  private:
    // Escape toggles the GUI plugins, Print Screen saves "ScreenShot.png", the
    // rest goes to the input handler; false asks the loop to end.
    bool HandleEvent(const SDL_Event& event, double dt);

    glm::uvec2 size_;
    glm::uvec2 desktop_size_ = {0, 0};
    FullScreenEnum full_screen_enum_ = FullScreenEnum::WINDOW;
    std::unique_ptr<DeviceInterface> device_;
    std::unique_ptr<InputInterface> input_interface_;
    SDLVulkanContext context_;
};

}  // namespace vessa::vulkan
