#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <SDL.h>
#include <glm/vec2.hpp>

#include "engine/device_interface.h"
#include "engine/input_interface.h"
#include "engine/logger.h"
#include "engine/window_interface.h"

namespace vessa::opengl {

// The visible, resizable SDL window with an OpenGL context and the engine's
// event loop. Owns its device and input handler; deletes the context the
// device was built on.
class SDLOpenGLWindow : public WindowInterface {
  public:
    // Initialises SDL video and opens the window; throws "Couldn't initialize
    // SDL2." or "Couldn't start a window in SDL2.".
    explicit SDLOpenGLWindow(glm::uvec2 size);
    ~SDLOpenGLWindow() override;
    SDLOpenGLWindow(const SDLOpenGLWindow&) = delete;
    SDLOpenGLWindow& operator=(const SDLOpenGLWindow&) = delete;

    // Each frame: events to the plugins, then to the key callbacks or the
    // input handler; NextFrame; the device follows the drawable; device Display; plugin Update;
    // title; the loop callback; buffer swap. Ends after the frame in which a quit event, a key
    // callback, the input handler or a plugin asked for it.
    void Run(std::function<void()> loop_callback) override;
    void SetInputInterface(std::unique_ptr<InputInterface> input_interface) override;
    void AddKeyCallback(int key, std::function<bool()> callback) override;
    void RemoveKeyCallback(int key) override;
    void SetUniqueDevice(std::unique_ptr<DeviceInterface> device) override;
    // Throws "No device." before SetUniqueDevice.
    DeviceInterface& GetDevice() override;
    glm::uvec2 GetSize() const override { return size_; }
    glm::vec2 GetPixelPerInch(std::uint32_t screen) const override;
    glm::uvec2 GetDesktopSize() const override { return desktop_size_; }
    // The SDL_Window*.
    void* GetWindowContext() const override { return sdl_window_; }
    // The new OpenGL 4.5 core context (an SDL_GLContext), current on this thread.
    void* CreateGraphicContext() override;
    void SetWindowTitle(const std::string& title) override;
    // A new mode switches SDL's full screen and sets the window size; the
    // device is resized in every case.
    void Resize(glm::uvec2 size, FullScreenEnum full_screen_enum) override;
    FullScreenEnum GetFullScreenEnum() const override { return full_screen_enum_; }
    WindowEnum GetWindowEnum() const override { return WindowEnum::SDL2; }

  private:
    // Dispatches an event no plugin consumed; false asks the loop to end.
    bool HandleEvent(const SDL_Event& event, double dt);
    // The device draws every pixel the window shows: resized whenever the
    // window's drawable (desktop full screen, a high-DPI screen, a drag of
    // its border) differs from the device's size.
    void FollowDrawable();

    glm::uvec2 size_;
    glm::uvec2 desktop_size_ = {0, 0};
    FullScreenEnum full_screen_enum_ = FullScreenEnum::WINDOW;
    std::unique_ptr<DeviceInterface> device_;
    std::unique_ptr<InputInterface> input_interface_;
    SDL_Window* sdl_window_ = nullptr;
    std::map<int, std::function<bool()>> key_callbacks_;
    Logger* logger_ = &Logger::GetInstance();
};

// The size in pixels of what an OpenGL window shows, which a high-DPI screen
// makes larger than the window's own size; nothing while it shows none.
std::optional<glm::uvec2> DrawableSize(SDL_Window* window);

// The window title for a frame that lasted dt seconds: "SDL OpenGL - " and the
// frame rate with six decimals ("inf" when dt is 0).
std::string FrameRateTitle(double dt);

}  // namespace vessa::opengl
