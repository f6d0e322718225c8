/*
 * Carries an OpenGL context on a hidden SDL window and drives a single frame through a device. The
 * constructor starts SDL and opens the window, CreateGraphicContext makes a context on it, and a
 * device is handed over through SetUniqueDevice. The object owns that device and the input
 * handler. Its destructor passes device and window to DestroyDeviceAndWindow, which also shuts SDL
 * down.
 */
#include "engine/opengl/sdl_opengl_none.h"

#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "engine/device_plugins.h"
#include "engine/opengl/sdl_opengl_context.h"

namespace vessa::opengl {

SDLOpenGLNone::SDLOpenGLNone(glm::uvec2 size) : size_(size) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
        throw std::runtime_error(fmt::format("Couldn't initialize SDL2: {}", SDL_GetError()));
    }
    // A hidden window is created with the context's attributes already set.
    SetOpenGLContextAttributes();
    sdl_window_ = SDL_CreateWindow("SDL OpenGL", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   static_cast<int>(size.x), static_cast<int>(size.y),
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!sdl_window_) {
        // Copied before SDL_Quit, since SDL_GetError returns a pointer into SDL's own error
        // buffer.
        const std::string error = SDL_GetError();
        // The destructor does not run for a half-built window.
        SDL_Quit();
        throw std::runtime_error(fmt::format("Couldn't start a window in SDL2: {}", error));
    }
    logger_->GetLogger()->info("Created an SDL2 window.");
}

SDLOpenGLNone::~SDLOpenGLNone() {
    DestroyDeviceAndWindow(device_, sdl_window_);
}

void SDLOpenGLNone::Run(std::function<void()> loop_callback) {
    for (PluginInterface* plugin : GetDevicePlugins(device_.get())) {
        plugin->Startup(size_);
    }
    if (input_interface_) input_interface_->NextFrame();
    if (device_) device_->Display(0.0);
    for (PluginInterface* plugin : GetDevicePlugins(device_.get())) {
        plugin->Update(*device_, 0.0);
    }
    // Runs last, when the device has already displayed the frame; no buffer swap follows, as
    // nothing is shown.
    loop_callback();
}

void SDLOpenGLNone::SetInputInterface(std::unique_ptr<InputInterface> input_interface) {
    input_interface_ = std::move(input_interface);
}

void SDLOpenGLNone::AddKeyCallback(int /*key*/, std::function<bool()> /*callback*/) {
    throw std::runtime_error("Not implemented.");
}

void SDLOpenGLNone::RemoveKeyCallback(int /*key*/) {
    throw std::runtime_error("Not implemented.");
}

void SDLOpenGLNone::SetUniqueDevice(std::unique_ptr<DeviceInterface> device) {
    device_ = std::move(device);
}

DeviceInterface& SDLOpenGLNone::GetDevice() {
    if (!device_) throw std::runtime_error("No device.");
    return *device_;
}

glm::vec2 SDLOpenGLNone::GetPixelPerInch(std::uint32_t /*screen*/) const {
    throw std::runtime_error("This is a none device so no screen.");
}

void* SDLOpenGLNone::CreateGraphicContext() {
    // The attributes were set before the window was created.
    return CreateOpenGLContext(sdl_window_, *logger_);
}

// The size is kept even without a device, and a later Run passes it to the plugins' Startup. The
// hidden SDL window itself keeps the size it was created with.
void SDLOpenGLNone::Resize(glm::uvec2 size, FullScreenEnum /*full_screen_enum*/) {
    size_ = size;
    if (device_) device_->Resize(size);
}

}  // namespace vessa::opengl
