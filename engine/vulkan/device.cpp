/*
 * Chooses a physical device, creates a logical device with one graphics queue on it, and destroys
 * that again. The constructor enumerates, describes, chooses, finds a queue family and creates,
 * each step using the result of the one before. Errors from the debug messenger do not interrupt a
 * Vulkan call, so each group of calls is followed by RaiseRecordedDebugError, which turns a
 * recorded error into an exception.
 */
#include "engine/vulkan/device.h"

#include <stdexcept>

#include "engine/vulkan/debug_messenger.h"
#include "engine/vulkan/device_choice.h"
#include "engine/vulkan/lifecycle_observer.h"

namespace vessa::vulkan {

namespace {

// Being [[noreturn]], this can end a function that has a return type without a return statement.
[[noreturn]] void NotImplemented() {
    throw std::runtime_error("Not implemented!");
}

std::vector<VkPhysicalDevice> EnumeratePhysicalDevices(VkInstance instance) {
    std::vector<VkPhysicalDevice> devices;
    VkResult result = VK_INCOMPLETE;
    // The list may grow between the two calls (a device plugged in).
    while (result == VK_INCOMPLETE) {
        // With a null array the first call only writes the number of devices; the second call then
        // fills an array of that length.
        std::uint32_t count = 0;
        vk::resultCheck(
            static_cast<vk::Result>(vkEnumeratePhysicalDevices(instance, &count, nullptr)),
            "vkEnumeratePhysicalDevices");
        devices.resize(count);
        result = vkEnumeratePhysicalDevices(instance, &count, devices.data());
        // By default resultCheck throws on everything but success. VK_INCOMPLETE is accepted here
        // because it only means the array was too short: with 1 device counted and 2 present at
        // the second call, the loop runs again.
        vk::resultCheck(static_cast<vk::Result>(result), "vkEnumeratePhysicalDevices",
                        {vk::Result::eSuccess, vk::Result::eIncomplete});
        // The second call writes back how many handles it stored. If the count fell from 2 to 1,
        // this drops the unfilled null entry.
        devices.resize(count);
    }
    RaiseRecordedDebugError();
    return devices;
}

}  // namespace

Device::Device(VkInstance instance, glm::uvec2 size, VkSurfaceKHR* surface,
               vk::DispatchLoaderDynamic* dispatch)
    : instance_(instance), surface_(surface), dispatch_(dispatch), size_(size) {
    logger_->GetLogger()->info("Creating Vulkan Device");
    const std::vector<VkPhysicalDevice> physical_devices = EnumeratePhysicalDevices(instance_);
    if (physical_devices.empty()) throw std::runtime_error("No Vulkan Physical Device found");

    // Entry i describes physical_devices[i], so the index ChoosePhysicalDevice returns applies to
    // both lists.
    std::vector<PhysicalDeviceDescription> descriptions(physical_devices.size());
    for (std::size_t i = 0; i < physical_devices.size(); ++i) {
        vkGetPhysicalDeviceProperties(physical_devices[i], &descriptions[i].properties);
        vkGetPhysicalDeviceFeatures(physical_devices[i], &descriptions[i].features);
    }
    RaiseRecordedDebugError();
    physical_device_ = physical_devices[ChoosePhysicalDevice(descriptions, *logger_)];

    const vk::PhysicalDevice physical_device(physical_device_);
    std::vector<VkQueueFamilyProperties> families;
    for (const vk::QueueFamilyProperties& family :
         physical_device.getQueueFamilyProperties(*dispatch_)) {
        // The position in this list is the queue family index Vulkan expects, so families without
        // graphics must be copied too, in their order.
        families.push_back(family);
    }
    RaiseRecordedDebugError();
    // Holds a pointer to queue_priority_, and device_info points to queue_info, so both must stay
    // alive until createDevice returns.
    const vk::DeviceQueueCreateInfo queue_info({}, ChooseGraphicsQueueFamily(families), 1,
                                               &queue_priority_);
    const vk::DeviceCreateInfo device_info({}, queue_info);
    logical_device_ = physical_device.createDevice(device_info, nullptr, *dispatch_);
    // The destructor does not run for a half-built device.
    try {
        // Both calls can throw: the observer's Made, and the check when an error was recorded
        // during createDevice.
        NotifyMade(VulkanResource::LOGICAL_DEVICE);
        RaiseRecordedDebugError();
    } catch (...) {
        DestroyLogicalDevice();
        throw;
    }
}

// The explicit destroy is needed because vk::Device is a plain handle whose own destructor
// releases nothing.
Device::~Device() {
    DestroyLogicalDevice();
    plugins_.clear();
    level_.reset();
}

// Serves the destructor and the constructor's failure path; once the handle is null, a further
// call does nothing.
void Device::DestroyLogicalDevice() noexcept {
    if (!logical_device_) return;
    logical_device_.destroy(nullptr, *dispatch_);
    logical_device_ = nullptr;
    NotifyReleased(VulkanResource::LOGICAL_DEVICE);
    // Also empties the record when the constructor failed before its own check, so an old error
    // does not surface at an unrelated later one.
    LogRecordedDebugError();
}

void Device::Clear(const glm::vec4& /*color*/) {
    NotImplemented();
}

void Device::Startup(std::unique_ptr<LevelInterface>&& /*level*/) {
    NotImplemented();
}

void Device::AddPlugin(std::unique_ptr<PluginInterface>&& /*plugin*/) {
    NotImplemented();
}

std::vector<PluginInterface*> Device::GetPluginPtrs() const {
    NotImplemented();
}

std::vector<std::string> Device::GetPluginNames() const {
    NotImplemented();
}

void Device::RemovePlugin(const std::string& /*name*/) {
    NotImplemented();
}

void Device::Display(double /*time*/) {
    NotImplemented();
}

void Device::Cleanup() {
    NotImplemented();
}

void Device::Resize(glm::uvec2 /*size*/) {
    NotImplemented();
}

glm::uvec2 Device::GetSize() const {
    NotImplemented();
}

LevelInterface& Device::GetLevel() {
    if (!level_) throw std::runtime_error("No level.");
    return *level_;
}

void Device::ScreenShot(const std::string& /*file*/) {
    NotImplemented();
}

void Device::SetStereo(StereoEnum /*stereo*/, float /*interocular_distance*/,
                       const glm::vec3& /*focus_point*/, bool /*invert_left_right*/) {
    NotImplemented();
}

std::unique_ptr<BufferInterface> Device::CreatePointBuffer(std::vector<float>&& /*points*/) {
    NotImplemented();
}

std::unique_ptr<BufferInterface> Device::CreateIndexBuffer(
    std::vector<std::uint32_t>&& /*indices*/) {
    NotImplemented();
}

std::unique_ptr<StaticMeshInterface> Device::CreateStaticMesh(
    const StaticMeshParameter& /*parameter*/) {
    NotImplemented();
}

std::unique_ptr<TextureInterface> Device::CreateTexture(const TextureParameter& /*parameter*/) {
    NotImplemented();
}

}  // namespace vessa::vulkan
