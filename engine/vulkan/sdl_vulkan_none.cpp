/*
 * Implements a window whose Run makes a single pass instead of looping: it starts the plugins,
 * advances the input handler, displays at time 0 and updates the plugins. The device is handed in
 * after construction, because it is created on the instance this window's context holds.
 */
#include "engine/vulkan/sdl_vulkan_none.h"

#include <stdexcept>
#include <utility>

#include "engine/device_plugins.h"

namespace vessa::vulkan {

namespace {

[[noreturn]] void NotImplementedYet() {
    throw std::runtime_error("Not implemented yet!");
}

}  // namespace

SDLVulkanNone::SDLVulkanNone(glm::uvec2 size)
    : size_(size), context_(size, SDL_WINDOW_HIDDEN, "SDL - Vulkan - None") {}

SDLVulkanNone::~SDLVulkanNone() {
    // The logical device goes before the instance it was made on; the
    // context and then the input handler follow as members.
    device_.reset();
}

// The loop callback is never called, and Run returns after the one pass.
void SDLVulkanNone::Run(std::function<void()> /*loop_callback*/) {
    for (PluginInterface* plugin : GetDevicePlugins(device_.get())) {
        plugin->Startup(size_);
    }
    if (input_interface_) input_interface_->NextFrame();
    if (device_) device_->Display(0.0);
    for (PluginInterface* plugin : GetDevicePlugins(device_.get())) {
        plugin->Update(*device_, 0.0);
    }
}

// Destroys a handler set earlier. Null is accepted, as Run then skips the input step.
void SDLVulkanNone::SetInputInterface(std::unique_ptr<InputInterface> input_interface) {
    input_interface_ = std::move(input_interface);
}

void SDLVulkanNone::AddKeyCallback(int /*key*/, std::function<bool()> /*callback*/) {
    NotImplementedYet();
}

void SDLVulkanNone::RemoveKeyCallback(int /*key*/) {
    NotImplementedYet();
}

void SDLVulkanNone::SetUniqueDevice(std::unique_ptr<DeviceInterface> device) {
    // A device set earlier is destroyed here, while the context its logical device depends on is
    // still alive.
    device_ = std::move(device);
}

DeviceInterface& SDLVulkanNone::GetDevice() {
    if (!device_) throw std::runtime_error("No device.");
    return *device_;
}

glm::vec2 SDLVulkanNone::GetPixelPerInch(std::uint32_t /*screen*/) const {
    NotImplementedYet();
}

void SDLVulkanNone::Resize(glm::uvec2 size, FullScreenEnum /*full_screen_enum*/) {
    // Kept even without a device, because Run passes it to the plugins' Startup. It is stored
    // first, so it stays changed if the device's Resize throws.
    size_ = size;
    if (device_) device_->Resize(size);
}

}  // namespace vessa::vulkan
