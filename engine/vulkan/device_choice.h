#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <vulkan/vulkan_core.h>

#include "engine/logger.h"

namespace vessa::vulkan {

// What the device choice looks at of one physical device.
struct PhysicalDeviceDescription {
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceFeatures features{};
};

// Picks the physical device to draw with, in enumeration order: the score is
// 10000 for a discrete GPU plus its largest 2-D image size; a device counts
// only with geometry shaders and a score above the best so far (which starts
// at 0), so on equal scores the earlier device stays. Logs "Physical Device:
// {}" with each device's name, followed by a tab and "is a GPU" for a discrete
// one. Returns the index of the chosen device; throws "No Vulkan Physical
// Device found" when none counts.
std::size_t ChoosePhysicalDevice(const std::vector<PhysicalDeviceDescription>& devices,
                                 Logger& logger);

// The last queue family with graphics support; throws "No Vulkan Queue Family
// found" when there is none.
std::uint32_t ChooseGraphicsQueueFamily(const std::vector<VkQueueFamilyProperties>& families);

}  // namespace vessa::vulkan
