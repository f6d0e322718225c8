#include "engine/vulkan/sdl_vulkan_window.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/device_plugins.h"
#include "engine/frame_clock.h"
#include "engine/sdl_window_events.h"
#include "engine/vulkan/gui_toggle.h"

namespace vessa::vulkan {

namespace {

[[noreturn]] void NotImplementedYet() {
    throw std::runtime_error("Not implemented yet!");
}

}  // namespace

SDLVulkanWindow::SDLVulkanWindow(glm::uvec2 size)
    : size_(size), context_(size, 0, "SDL - Vulkan - Window") {}

SDLVulkanWindow::~SDLVulkanWindow() {
    // The logical device goes before the instance it was made on; the
    // context and then the input handler follow as members.
    device_.reset();
}

void SDLVulkanWindow::Run(std::function<void()> loop_callback) {
    for (PluginInterface* plugin : GetDevicePlugins(device_.get())) {
        plugin->Startup(size_);
    }
    // The start and frame instants are taken one right after the other. As in
    // the OpenGL window, the frame lasts from the start of this run, not from
    // a frame of an earlier run: dt is t.
    const FrameClock clock;
    const double t = clock.GetSeconds();
    const double dt = t;

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // The dispatch's answer is not used: the pass ends anyway.
        if (!OfferEventToPlugins(device_.get(), event)) HandleEvent(event, dt);
    }
    if (input_interface_) input_interface_->NextFrame();
    if (device_) device_->Display(t);
    for (PluginInterface* plugin : GetDevicePlugins(device_.get())) {
        plugin->Update(*device_, t);
    }
    SetWindowTitle("SDL Vulkan - " + FormatFrameRate(1.0 / dt));
    loop_callback();
    throw std::runtime_error("Implement swap window.");
}

bool SDLVulkanWindow::HandleEvent(const SDL_Event& event, double dt) {
    const std::vector<PluginInterface*> plugins = GetDevicePlugins(device_.get());
    if (event.type == SDL_QUIT) return false;
    if (event.type == SDL_KEYDOWN) {
        switch (event.key.keysym.sym) {
            case SDLK_ESCAPE:
                return ToggleGuiPlugins(plugins);
            case SDLK_PRINTSCREEN:
                GetDevice().ScreenShot("ScreenShot.png");
                return true;
            default:
                break;
        }
    }
    if (!input_interface_) return true;
    return DispatchToInputHandler(*input_interface_, event, dt);
}

void SDLVulkanWindow::SetInputInterface(std::unique_ptr<InputInterface> input_interface) {
    input_interface_ = std::move(input_interface);
}

void SDLVulkanWindow::AddKeyCallback(int /*key*/, std::function<bool()> /*callback*/) {
    NotImplementedYet();
}

void SDLVulkanWindow::RemoveKeyCallback(int /*key*/) {
    NotImplementedYet();
}

void SDLVulkanWindow::SetUniqueDevice(std::unique_ptr<DeviceInterface> device) {
    device_ = std::move(device);
}

DeviceInterface& SDLVulkanWindow::GetDevice() {
    if (!device_) throw std::runtime_error("No device.");
    return *device_;
}

glm::vec2 SDLVulkanWindow::GetPixelPerInch(std::uint32_t /*screen*/) const {
    NotImplementedYet();
}

glm::uvec2 SDLVulkanWindow::GetDesktopSize() const {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(context_.GetWindow()), &bounds) != 0) {
        return desktop_size_;
    }
    return {static_cast<std::uint32_t>(bounds.w), static_cast<std::uint32_t>(bounds.h)};
}

void SDLVulkanWindow::SetWindowTitle(const std::string& title) {
    SDL_SetWindowTitle(context_.GetWindow(), title.c_str());
}

void SDLVulkanWindow::Resize(glm::uvec2 size, FullScreenEnum full_screen_enum) {
    size_ = size;
    if (full_screen_enum != full_screen_enum_) {
        // Recorded first: a failed switch still leaves the requested mode.
        full_screen_enum_ = full_screen_enum;
        SwitchSDLWindowMode(context_.GetWindow(), full_screen_enum, size);
    }
    if (device_) device_->Resize(size);
}

}  // namespace vessa::vulkan
