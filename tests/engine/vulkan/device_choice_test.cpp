/*
 * Tests the choice of a physical device and of a queue family on descriptions built in memory, so
 * the results do not depend on the machine's hardware. MadeUpDevice and Family set just the
 * properties the cases vary, and the tables pair each list with the expected index, or with no
 * index where an error is expected. A further test reads the shared log, using a marker line to
 * cut off what earlier tests wrote.
 */
#include "engine/vulkan/device_choice.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/logger.h"
#include "tests/support/error_of.h"

namespace vessa::vulkan {
namespace {

using testing::ElementsAreArray;
using velorin::test::ErrorOf;

PhysicalDeviceDescription MadeUpDevice(const char* name, VkPhysicalDeviceType type,
                                       std::uint32_t max_image_dimension_2d, bool geometry_shader) {
    PhysicalDeviceDescription device;
    // The bound leaves the last byte of the fixed-size name array unwritten, and strncpy pads a
    // shorter name with zeros up to that bound.
    std::strncpy(device.properties.deviceName, name, sizeof(device.properties.deviceName) - 1);
    device.properties.deviceType = type;
    device.properties.limits.maxImageDimension2D = max_image_dimension_2d;
    device.features.geometryShader = geometry_shader ? VK_TRUE : VK_FALSE;
    return device;
}

constexpr auto kDiscrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
constexpr auto kIntegrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
constexpr auto kCpu = VK_PHYSICAL_DEVICE_TYPE_CPU;

// The log lines since the marker was logged.
std::vector<std::string> LinesSince(const std::string& marker) {
    // The window has to reach back to the marker. If it does not, the marker is never met and all
    // the fetched lines are returned, older ones included.
    const std::vector<LogLine>& lines = Logger::GetInstance().GetLast(100);
    std::vector<std::string> texts;
    for (const LogLine& line : lines) {
        if (line.text == marker) {
            // Dropping what was collected at every marker leaves the lines after the latest one,
            // without the marker itself.
            texts.clear();
        } else {
            texts.push_back(line.text);
        }
    }
    return texts;
}

struct ChoiceCase {
    // Also serves as the generated test's name, so it must be unique in the table and keep to
    // letters, digits and underscores.
    std::string name;
    std::vector<PhysicalDeviceDescription> devices;
    // An index into devices, not a score.
    std::optional<std::size_t> chosen;  // empty: "No Vulkan Physical Device found"
    // GoogleTest finds this by argument-dependent lookup and prints the name in failure messages.
    // Without it the struct would appear as a dump of bytes.
    friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
};

class DeviceChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DeviceChoiceTest, ChoosesByScoreAndGeometryShaders) {
    const ChoiceCase& c = GetParam();
    Logger& logger = Logger::GetInstance();
    if (c.chosen) {
        EXPECT_EQ(ChoosePhysicalDevice(c.devices, logger), *c.chosen);
    } else {
        EXPECT_EQ(ErrorOf<std::runtime_error>([&] { ChoosePhysicalDevice(c.devices, logger); }),
                  "No Vulkan Physical Device found");
    }
}

// A device scores its largest 2D image size, plus 10000 if it is discrete. In the first case that
// gives 26384 against 16384. Every expected winner sits at index 1, so simply taking the first
// device would fail. On a tie the earlier device stays, and a score of 0 is not enough to be
// chosen. Without geometry shaders a device is out whatever its score: "fast" would reach 42768
// but loses to 1024.
INSTANTIATE_TEST_SUITE_P(
    MadeUpDevices, DeviceChoiceTest,
    testing::Values(
        ChoiceCase{"DiscreteWinsOverIntegratedOfTheSameLimit",
                   {MadeUpDevice("integrated", kIntegrated, 16384, true),
                    MadeUpDevice("discrete", kDiscrete, 16384, true)},
                   1},
        // 10000 + 4096 = 14096 is less than 16384: the bonus does not always win.
        ChoiceCase{"LargeLimitBeatsASmallDiscrete",
                   {MadeUpDevice("discrete", kDiscrete, 4096, true),
                    MadeUpDevice("cpu", kCpu, 16384, true)},
                   1},
        ChoiceCase{
            "LargerLimitWinsAmongEqualTypes",
            {MadeUpDevice("small", kCpu, 8192, true), MadeUpDevice("large", kCpu, 16384, true),
             MadeUpDevice("middle", kCpu, 12000, true)},
            1},
        ChoiceCase{
            "EqualDiscreteGpusKeepTheFirst",
            {MadeUpDevice("cpu", kCpu, 100, true), MadeUpDevice("first", kDiscrete, 16384, true),
             MadeUpDevice("second", kDiscrete, 16384, true)},
            1},
        ChoiceCase{"WithoutGeometryShadersADeviceNeverCounts",
                   {MadeUpDevice("fast", kDiscrete, 32768, false),
                    MadeUpDevice("slow", kIntegrated, 1024, true)},
                   1},
        ChoiceCase{"OnlyGpuWithoutGeometryShaders",
                   {MadeUpDevice("gpu", kDiscrete, 16384, false)},
                   std::nullopt},
        ChoiceCase{"ScoreZeroNeverCounts", {MadeUpDevice("nothing", kCpu, 0, true)}, std::nullopt},
        ChoiceCase{"NoDevices", {}, std::nullopt}),
    [](const testing::TestParamInfo<ChoiceCase>& param) { return param.param.name; });

TEST(DeviceChoiceLogTest, NamesEveryDeviceAndMarksDiscreteOnes) {
    const std::string marker = "(before the device choice)";
    Logger::GetInstance().GetLogger()->info(marker);
    // The discrete device lacks geometry shaders and cannot be chosen, yet it must still be listed
    // and marked, so logging does not depend on eligibility. The other two can be chosen, which
    // keeps the call from throwing.
    ChoosePhysicalDevice({MadeUpDevice("llvmpipe", kCpu, 16384, true),
                          MadeUpDevice("Big GPU", kDiscrete, 16384, false),
                          MadeUpDevice("Small GPU", kIntegrated, 4096, true)},
                         Logger::GetInstance());
    EXPECT_THAT(LinesSince(marker),
                ElementsAreArray({"Physical Device: llvmpipe", "Physical Device: Big GPU",
                                  "\tis a GPU", "Physical Device: Small GPU"}));
}

VkQueueFamilyProperties Family(VkQueueFlags flags) {
    VkQueueFamilyProperties family{};
    family.queueFlags = flags;
    family.queueCount = 1;
    return family;
}

// When several families offer graphics, the highest index wins. In the second case families 1 and
// 2 both have the graphics bit, so 2 is expected; family 3 has transfer alone and does not count.
// Additional bits beside graphics make no difference.
TEST(QueueFamilyChoiceTest, TakesTheLastFamilyWithGraphics) {
    struct Case {
        std::vector<VkQueueFamilyProperties> families;
        std::optional<std::uint32_t> chosen;
    };
    const std::vector<Case> cases = {
        {{Family(VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)}, 0},
        {{Family(VK_QUEUE_COMPUTE_BIT), Family(VK_QUEUE_GRAPHICS_BIT),
          Family(VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_TRANSFER_BIT), Family(VK_QUEUE_TRANSFER_BIT)},
         2},
        {{Family(VK_QUEUE_GRAPHICS_BIT), Family(VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT)}, 0},
        {{Family(VK_QUEUE_COMPUTE_BIT), Family(VK_QUEUE_TRANSFER_BIT)}, std::nullopt},
        {{}, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The cases have no names, so the index tells which one failed.
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        if (c.chosen) {
            EXPECT_EQ(ChooseGraphicsQueueFamily(c.families), *c.chosen);
        } else {
            // An empty list and a list without graphics end in the same error.
            EXPECT_EQ(ErrorOf<std::runtime_error>([&] { ChooseGraphicsQueueFamily(c.families); }),
                      "No Vulkan Queue Family found");
        }
    }
}

}  // namespace
}  // namespace vessa::vulkan
