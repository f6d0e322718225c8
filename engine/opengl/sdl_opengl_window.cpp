/*
 * Runs the visible window's frame loop and ties SDL's events, the device, its plugins and the
 * input handler together. Run times each frame and gives each event first to the plugins, then to
 * HandleEvent. FollowDrawable then matches the device to the window's pixels before the device
 * draws, and the swap closes the frame. A request to stop only clears a flag, so the frame in
 * progress is still completed. The previous frame's start time is a variable of this file, shared
 * by all windows, not a member.
 */
#include "engine/opengl/sdl_opengl_window.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/device_plugins.h"
#include "engine/frame_clock.h"
#include "engine/opengl/display_pixel_per_inch.h"
#include "engine/opengl/sdl_opengl_context.h"
#include "engine/sdl_window_events.h"

namespace vessa::opengl {

namespace {

// Time in seconds, from the start of Run, at which the previous frame began.
double previous_frame_time = 0.0;

}  // namespace

std::optional<glm::uvec2> DrawableSize(SDL_Window* window) {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    // A side of zero leaves nothing to draw into; the test also keeps a negative value from
    // wrapping round in the unsigned cast.
    if (width <= 0 || height <= 0) return std::nullopt;
    return glm::uvec2(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

std::string FrameRateTitle(double dt) {
    // A frame of 0.02 s gives 1.0 / 0.02 = 50.
    const float fps = static_cast<float>(1.0 / dt);
    return "SDL OpenGL - " + FormatFrameRate(fps);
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
    // If SDL cannot report the bounds, desktop_size_ stays {0, 0} and construction still succeeds.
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
        // Measured from start to start, so it covers the whole previous frame with its loop
        // callback and swap: starts at 0.50 s and 0.52 s give 0.02 s.
        const double dt = t - previous_frame_time;
        previous_frame_time = t;

        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // The && stops at an event a plugin consumed, so HandleEvent does not see it. After a
            // request to end, the rest of the queue is still dispatched.
            if (!OfferEventToPlugins(device_.get(), event) && !HandleEvent(event, dt)) {
                keep_running = false;
            }
        }
        if (input_interface_) input_interface_->NextFrame();
        // Comes before Display, so that a resize taken from the events above already applies to
        // this frame.
        FollowDrawable();
        if (device_) device_->Display(t);
        for (PluginInterface* plugin : GetDevicePlugins(device_.get())) {
            // No early exit here: the remaining plugins still get their Update after one has asked
            // to end.
            if (!plugin->Update(*device_, t)) keep_running = false;
        }
        SetWindowTitle(FrameRateTitle(dt));
        loop_callback();
        // Swapped after the loop callback, which therefore runs while the new picture is still in
        // the back buffer.
        if (device_) SDL_GL_SwapWindow(sdl_window_);
        if (!keep_running) break;
    }
}

// Quit is tested first, so neither a key callback nor the input handler can hold it back. A key
// press with a callback ends here with the callback's answer and does not reach the input handler;
// the release of that key still does.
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
    return DispatchToInputHandler(*input_interface_, event, dt);
}

void SDLOpenGLWindow::FollowDrawable() {
    if (!device_) return;
    const std::optional<glm::uvec2> drawable = DrawableSize(sdl_window_);
    // Without the comparison the device would be resized in each frame. While the window shows no
    // pixels, the device keeps its last size.
    if (!drawable || *drawable == device_->GetSize()) return;
    logger_->GetLogger()->info("The window shows {}x{} pixels.", drawable->x, drawable->y);
    device_->Resize(*drawable);
}

void SDLOpenGLWindow::SetInputInterface(std::unique_ptr<InputInterface> input_interface) {
    input_interface_ = std::move(input_interface);
}

// To replace a callback, call RemoveKeyCallback for its key first.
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
        SwitchSDLWindowMode(sdl_window_, full_screen_enum, size);
    }
    // The device takes the requested size at once; if the drawable turns out different,
    // FollowDrawable corrects it in the next frame, leaving size_ as requested.
    if (device_) device_->Resize(size);
}

}  // namespace vessa::opengl
