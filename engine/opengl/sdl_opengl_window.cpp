#include "engine/opengl/sdl_opengl_window.h"

#include <chrono>
#include <cstdio>
#include <ratio>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "engine/opengl/device_plugins.h"
#include "engine/opengl/display_pixel_per_inch.h"
#include "engine/opengl/sdl_opengl_context.h"

namespace vessa::opengl {

namespace {

// Time in seconds, from the start of Run, at which the previous frame began.
double previous_frame_time = 0.0;

// Seconds since construction, counted in 100-nanosecond ticks of a clock that
// never jumps back (a wall-clock change must not give a negative frame time).
class FrameClock {
  public:
    double GetSeconds() const {
        using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
        const auto ticks =
            std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now() - start_);
        return static_cast<double>(ticks.count()) / 10'000'000.0;
    }

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Printable keys arrive as their characters.
char KeyCharacter(SDL_Keycode key) {
    return static_cast<char>(key & 0xFF);
}

char MouseButtonMask(std::uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 4;
        case SDL_BUTTON_X1:
            return 8;
        case SDL_BUTTON_X2:
            return 16;
        default:
            return 0;
    }
}

std::uint32_t FullScreenFlags(FullScreenEnum full_screen_enum) {
    switch (full_screen_enum) {
        case FullScreenEnum::FULLSCREEN_DESKTOP:
            return SDL_WINDOW_FULLSCREEN_DESKTOP;
        case FullScreenEnum::FULLSCREEN:
            return SDL_WINDOW_FULLSCREEN;
        default:
            return 0;
    }
}

}  // namespace

std::string FrameRateTitle(double dt) {
    const float fps = static_cast<float>(1.0 / dt);
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(fps));
    return std::string("SDL OpenGL - ") + text;
}

SDLOpenGLWindow::SDLOpenGLWindow(glm::uvec2 size) : size_(size) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error("Couldn't initialize SDL2.");
    }
    sdl_window_ = SDL_CreateWindow("SDL OpenGL", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   static_cast<int>(size.x), static_cast<int>(size.y),
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!sdl_window_) {
        // The destructor does not run for a half-built window.
        SDL_Quit();
        throw std::runtime_error("Couldn't start a window in SDL2.");
    }
    logger_->GetLogger()->info("Created an SDL2 window.");
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(sdl_window_), &bounds) == 0) {
        desktop_size_ = {static_cast<std::uint32_t>(bounds.w),
                         static_cast<std::uint32_t>(bounds.h)};
    }
}

SDLOpenGLWindow::~SDLOpenGLWindow() {
    DestroyDeviceAndWindow(device_, sdl_window_);
}

void SDLOpenGLWindow::Run(std::function<void()> loop_callback) {
    for (PluginInterface* plugin : GetDevicePlugins(device_.get())) {
        plugin->Startup(size_);
    }
    const FrameClock clock;
    // Frame times count from the start of this run, so its first frame lasts
    // from that start, not from the end of an earlier run.
    previous_frame_time = 0.0;
    bool keep_running = true;
    while (true) {
        const double t = clock.GetSeconds();
        const double dt = t - previous_frame_time;
        previous_frame_time = t;

        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            bool consumed = false;
            for (PluginInterface* plugin : GetDevicePlugins(device_.get())) {
                // Every plugin sees the event, even after one consumed it.
                if (plugin->PollEvent(event)) consumed = true;
            }
            if (!consumed && !HandleEvent(event, dt)) keep_running = false;
        }
        if (input_interface_) input_interface_->NextFrame();
        if (device_) device_->Display(t);
        for (PluginInterface* plugin : GetDevicePlugins(device_.get())) {
            if (!plugin->Update(*device_, t)) keep_running = false;
        }
        SetWindowTitle(FrameRateTitle(dt));
        loop_callback();
        if (device_) SDL_GL_SwapWindow(sdl_window_);
        if (!keep_running) break;
    }
}

bool SDLOpenGLWindow::HandleEvent(const SDL_Event& event, double dt) {
    if (event.type == SDL_QUIT) return false;
    if (event.type == SDL_KEYDOWN) {
        if (const auto it = key_callbacks_.find(event.key.keysym.sym); it != key_callbacks_.end()) {
            // A copy, so that a callback may remove itself.
            const std::function<bool()> callback = it->second;
            return callback();
        }
    }
    if (!input_interface_) return true;
    InputInterface& input = *input_interface_;
    switch (event.type) {
        case SDL_KEYDOWN:
            return input.KeyPressed(KeyCharacter(event.key.keysym.sym), dt);
        case SDL_KEYUP:
            return input.KeyReleased(KeyCharacter(event.key.keysym.sym), dt);
        case SDL_MOUSEMOTION:
            return input.MouseMoved(
                {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)},
                {static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel)}, dt);
        case SDL_MOUSEBUTTONDOWN:
            return input.MousePressed(MouseButtonMask(event.button.button), dt);
        case SDL_MOUSEBUTTONUP:
            return input.MouseReleased(MouseButtonMask(event.button.button), dt);
        case SDL_MOUSEWHEEL:
            if (event.wheel.y == 0) return true;
            return input.MouseWheel(static_cast<float>(event.wheel.y), dt);
        default:
            return true;
    }
}

void SDLOpenGLWindow::SetInputInterface(std::unique_ptr<InputInterface> input_interface) {
    input_interface_ = std::move(input_interface);
}

void SDLOpenGLWindow::AddKeyCallback(int key, std::function<bool()> callback) {
    // The first registration of a key stays.
    key_callbacks_.emplace(key, std::move(callback));
}

void SDLOpenGLWindow::RemoveKeyCallback(int key) {
    key_callbacks_.erase(key);
}

void SDLOpenGLWindow::SetUniqueDevice(std::unique_ptr<DeviceInterface> device) {
    device_ = std::move(device);
}

DeviceInterface& SDLOpenGLWindow::GetDevice() {
    if (!device_) throw std::runtime_error("No device.");
    return *device_;
}

glm::vec2 SDLOpenGLWindow::GetPixelPerInch(std::uint32_t screen) const {
    return GetDisplayPixelPerInch(screen);
}

void* SDLOpenGLWindow::CreateGraphicContext() {
    SetOpenGLContextAttributes();
    return CreateOpenGLContext(sdl_window_, *logger_);
}

void SDLOpenGLWindow::SetWindowTitle(const std::string& title) {
    SDL_SetWindowTitle(sdl_window_, title.c_str());
}

void SDLOpenGLWindow::Resize(glm::uvec2 size, FullScreenEnum full_screen_enum) {
    size_ = size;
    if (full_screen_enum != full_screen_enum_) {
        // Recorded first: a failed switch still leaves the requested mode.
        full_screen_enum_ = full_screen_enum;
        if (SDL_SetWindowFullscreen(sdl_window_, FullScreenFlags(full_screen_enum)) < 0) {
            throw std::runtime_error(
                fmt::format("Error switching to fullscreen mode: {}", SDL_GetError()));
        }
        SDL_SetWindowSize(sdl_window_, static_cast<int>(size.x), static_cast<int>(size.y));
    }
    if (device_) device_->Resize(size);
}

}  // namespace vessa::opengl
