/*
 * Forwards notices to one observer, or drops them when none is installed. The pointer is not
 * owned, so an observer must stay alive until it is replaced or removed.
 */
#include "engine/vulkan/lifecycle_observer.h"

namespace vessa::vulkan {

namespace {

LifecycleObserver* lifecycle_observer = nullptr;

}  // namespace

void SetLifecycleObserver(LifecycleObserver* observer) {
    lifecycle_observer = observer;
}

void NotifyMade(VulkanResource resource) {
    if (lifecycle_observer) lifecycle_observer->Made(resource);
}

void NotifyReleased(VulkanResource resource) noexcept {
    if (lifecycle_observer) lifecycle_observer->Released(resource);
}

}  // namespace vessa::vulkan
