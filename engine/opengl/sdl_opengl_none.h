#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>
#include <glm/vec2.hpp>

#include "engine/device_interface.h"
#include "engine/input_interface.h"
#include "engine/logger.h"
#include "engine/window_interface.h"

namespace vessa::opengl {

// A hidden SDL window that only carries an OpenGL context for off-screen
// work: it runs a single frame at time 0, polls no events and has no screen.
class SDLOpenGLNone : public WindowInterface {
  public:
    // Initialises SDL video and opens the hidden window; throws "Couldn't
    // initialize SDL2: {}" or "Couldn't start a window in SDL2: {}" with SDL's
    // error.
    explicit SDLOpenGLNone(glm::uvec2 size);
    ~SDLOpenGLNone() override;
    SDLOpenGLNone(const SDLOpenGLNone&) = delete;
    SDLOpenGLNone& operator=(const SDLOpenGLNone&) = delete;

    // Plugin Startup, NextFrame, device Display(0), plugin Update(0) (results
    // ignored) and the loop callback, once each.
    void Run(std::function<void()> loop_callback) override;
    void SetInputInterface(std::unique_ptr<InputInterface> input_interface) override;
    // Key callbacks: throw "Not implemented.".
    void AddKeyCallback(int key, std::function<bool()> callback) override;
    void RemoveKeyCallback(int key) override;
    void SetUniqueDevice(std::unique_ptr<DeviceInterface> device) override;
    // Throws "No device." before SetUniqueDevice.
    DeviceInterface& GetDevice() override;
    glm::uvec2 GetSize() const override { return size_; }
    // Throws "This is a none device so no screen.".
    glm::vec2 GetPixelPerInch(std::uint32_t screen) const override;
    glm::uvec2 GetDesktopSize() const override { return {0, 0}; }
    // The SDL_Window*.
    void* GetWindowContext() const override { return sdl_window_; }
    // The new OpenGL 4.5 core context (an SDL_GLContext), current on this thread.
    void* CreateGraphicContext() override;
    void SetWindowTitle(const std::string& /*title*/) override {}
    // Stores the size and resizes the device; the mode is ignored.
    void Resize(glm::uvec2 size, FullScreenEnum full_screen_enum) override;
    FullScreenEnum GetFullScreenEnum() const override { return FullScreenEnum::WINDOW; }
    WindowEnum GetWindowEnum() const override { return WindowEnum::NONE; }

  private:
    glm::uvec2 size_;
    std::unique_ptr<DeviceInterface> device_;
    std::unique_ptr<InputInterface> input_interface_;
    SDL_Window* sdl_window_ = nullptr;
    Logger* logger_ = &Logger::GetInstance();
};

}  // namespace vessa::opengl
