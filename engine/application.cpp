/*
 * Passes the loop and resizing on to the window, and puts a level on screen as a draw plugin in
 * the window's device.
 */
#include "engine/application.h"

#include <utility>

#include "engine/draw.h"

namespace vessa::common {

namespace {

constexpr const char* kDrawName = "ApplicationDraw";

}  // namespace

Application::Application(std::unique_ptr<WindowInterface> window) : window_(std::move(window)) {}

void Application::Startup(std::filesystem::path level_file) {
    DeviceInterface& device = window_->GetDevice();
    // Empty until the first Startup, so only a later call has a plugin to remove.
    if (!draw_name_.empty()) {
        device.RemovePlugin(draw_name_);
    }
    auto draw = std::make_unique<Draw>(window_->GetSize(), Draw::LEVEL_FROM_FILE,
                                       std::move(level_file), device);
    draw_name_ = kDrawName;
    // Named before the device takes it, as the next Startup removes it by this name.
    draw->SetName(draw_name_);
    device.AddPlugin(std::move(draw));
}

void Application::Run(std::function<void()> callback) {
    window_->Run(std::move(callback));
}

void Application::Resize(glm::uvec2 size, FullScreenEnum full_screen) {
    window_->Resize(size, full_screen);
}

}  // namespace vessa::common
