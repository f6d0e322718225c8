/*
 * Feeds made-up messages to the debug callback and watches where they come out: in the shared
 * logger, or as an exception from RaiseRecordedDebugError. Milder messages are logged at once,
 * while an error is recorded during the callback and raised by a later call. Both the log and the
 * recorded error outlive a single test, so each test that reports an error also raises or logs it
 * before ending.
 */
#include "engine/vulkan/debug_messenger.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/logger.h"
#include "tests/support/error_of.h"

namespace vessa::vulkan {
namespace {

using velorin::test::ErrorOf;

constexpr std::int32_t kInfo = 2;
constexpr std::int32_t kWarn = 3;
constexpr std::int32_t kError = 4;
// Logged before a step so that the last line is known. If it is still last afterwards, the step
// logged nothing.
constexpr const char* kMarker = "(no message since)";

// Calls the callback as a Vulkan implementation would, from C code that an
// exception must not cross: the test fails if anything escapes.
VkBool32 Report(VkDebugUtilsMessageSeverityFlagBitsEXT severity, const char* text) {
    // Value initialisation zeroes the counts and pointers that are not set here, so the callback
    // sees no labels or objects.
    VkDebugUtilsMessengerCallbackDataEXT data{};
    data.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT;
    data.pMessage = text;
    return DebugMessengerCallback(severity, VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT, &data,
                                  nullptr);
}

LogLine LastLine() {
    // The line is returned by value, so later logging cannot change it. With an empty log, at(0)
    // throws instead of reading past the end.
    return Logger::GetInstance().GetLast(1).at(0);
}

TEST(DebugMessengerTest, NonErrorMessagesAreLoggedByTheirSeverity) {
    struct Case {
        VkDebugUtilsMessageSeverityFlagBitsEXT severity;
        std::int32_t level;
    };
    const Case cases[] = {
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT, kInfo},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT, kInfo},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, kWarn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.severity);
        // Each round reports the same text, so without the marker a round that logged nothing
        // could match the line left by the round before.
        Logger::GetInstance().GetLogger()->info(kMarker);
        // VK_FALSE tells Vulkan not to abort the call that triggered the message.
        EXPECT_EQ(Report(c.severity, "a message"), VK_FALSE);
        EXPECT_EQ(LastLine().text, "a message");
        EXPECT_EQ(LastLine().level, c.level);
        // Nothing is waiting to be raised: the Vulkan call goes on.
        EXPECT_EQ(ErrorOf([] { RaiseRecordedDebugError(); }), "(no error)");
    }
}

TEST(DebugMessengerTest, AnErrorIsRaisedOnceAfterTheCallbackReturned) {
    Logger::GetInstance().GetLogger()->info(kMarker);
    EXPECT_EQ(Report(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, "made-up error"), VK_FALSE);
    // The callback itself neither throws nor logs the error.
    EXPECT_EQ(LastLine().text, kMarker);
    EXPECT_EQ(ErrorOf<std::runtime_error>([] { RaiseRecordedDebugError(); }), "made-up error");
    // Raising also clears the record, so a second call finds nothing.
    EXPECT_EQ(ErrorOf([] { RaiseRecordedDebugError(); }), "(no error)");
}

TEST(DebugMessengerTest, TheFirstErrorOfACallIsRaisedAndLaterOnesAreLogged) {
    Report(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, "first error");
    // The first error still waits here, so this one goes straight to the log and must not replace
    // it.
    Report(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, "second error");
    EXPECT_EQ(LastLine().text, "second error");
    EXPECT_EQ(LastLine().level, kError);
    EXPECT_EQ(ErrorOf<std::runtime_error>([] { RaiseRecordedDebugError(); }), "first error");
}

TEST(DebugMessengerTest, TearDownLogsARecordedErrorInsteadOfThrowing) {
    Report(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, "error while releasing");
    LogRecordedDebugError();
    EXPECT_EQ(LastLine().text, "error while releasing");
    EXPECT_EQ(LastLine().level, kError);
    EXPECT_EQ(ErrorOf([] { RaiseRecordedDebugError(); }), "(no error)");
}

}  // namespace
}  // namespace vessa::vulkan
