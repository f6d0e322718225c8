/*
 * Picks a physical device and a queue family from plain descriptions, without calling Vulkan
 * itself. Each function scans its list once and returns an index into it, or throws when no entry
 * qualifies. They settle ties in opposite ways: the device scan keeps the earlier of equals, the
 * family scan the later match.
 */
#include "engine/vulkan/device_choice.h"

#include <optional>
#include <stdexcept>

namespace vessa::vulkan {

std::size_t ChoosePhysicalDevice(const std::vector<PhysicalDeviceDescription>& devices,
                                 Logger& logger) {
    std::optional<std::size_t> chosen;
    std::uint64_t best_score = 0;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const PhysicalDeviceDescription& device = devices[i];
        logger.GetLogger()->info("Physical Device: {}",
                                 static_cast<const char*>(device.properties.deviceName));
        std::uint64_t score = 0;
        if (device.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) {
            score = 10000;
            logger.GetLogger()->info("\tis a GPU");
        }
        // A discrete GPU with a limit of 16384 scores 26384; another kind of device needs a limit
        // above 26384 to beat it.
        score += device.properties.limits.maxImageDimension2D;
        if (device.features.geometryShader && score > best_score) {
            best_score = score;
            chosen = i;
        }
    }
    if (!chosen) throw std::runtime_error("No Vulkan Physical Device found");
    return *chosen;
}

std::uint32_t ChooseGraphicsQueueFamily(const std::vector<VkQueueFamilyProperties>& families) {
    std::optional<std::uint32_t> chosen;
    for (std::uint32_t i = 0; i < families.size(); ++i) {
        // There is no break: with graphics in families 0 and 2, the result is 2.
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) chosen = i;
    }
    if (!chosen) throw std::runtime_error("No Vulkan Queue Family found");
    return *chosen;
}

}  // namespace vessa::vulkan
