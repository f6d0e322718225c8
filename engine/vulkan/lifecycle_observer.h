#pragma once

namespace vessa::vulkan {

// What the Vulkan windows and device make, in the order they make it.
enum class VulkanResource {
    SDL,             // SDL's video subsystem
    VULKAN_LIBRARY,  // the Vulkan loader, loaded by SDL
    WINDOW,          // the SDL window with Vulkan support
    INSTANCE,
    DEBUG_MESSENGER,
    SURFACE,
    LOGICAL_DEVICE,
};

// Watches the Vulkan back end make and release its resources. Tests install
// one to see the tear-down order and to make a construction step fail: an
// exception thrown by Made counts as a failure of that step.
class LifecycleObserver {
  public:
    virtual ~LifecycleObserver() = default;
    virtual void Made(VulkanResource resource) = 0;
    virtual void Released(VulkanResource resource) noexcept = 0;
};

// Installs the process-wide observer; nullptr (the default) removes it.
void SetLifecycleObserver(LifecycleObserver* observer);

void NotifyMade(VulkanResource resource);
void NotifyReleased(VulkanResource resource) noexcept;

}  // namespace vessa::vulkan
