/*
 * Turns messages that Vulkan reports through a C callback into log lines or, for errors, into C++
 * exceptions thrown later. The callback leaves an error in a process-wide slot, and the code that
 * made the Vulkan call empties it, by throwing the text or by logging it. The slot belongs to no
 * particular instance or thread, so a check should directly follow the calls it covers; otherwise
 * the error surfaces at a later, unrelated check.
 */
#include "engine/vulkan/debug_messenger.h"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/logger.h"

namespace vessa::vulkan {

namespace {

// The implementation may call the messenger from a thread of its own during a
// call, so the record is shared and locked.
std::mutex recorded_error_mutex;
// Empty means no error is pending. An error with empty text still counts as one, which a plain
// string could not express.
std::optional<std::string> recorded_error;

// Reads and clears under one lock, so an error goes to one caller only and none arriving in
// between is wiped unseen.
std::optional<std::string> TakeRecordedError() {
    const std::lock_guard<std::mutex> lock(recorded_error_mutex);
    return std::exchange(recorded_error, std::nullopt);
}

}  // namespace

VKAPI_ATTR VkBool32 VKAPI_CALL DebugMessengerCallback(
    VkDebugUtilsMessageSeverityFlagBitsEXT severity, VkDebugUtilsMessageTypeFlagsEXT /*types*/,
    const VkDebugUtilsMessengerCallbackDataEXT* callback_data, void* /*user_data*/) {
    try {
        // A missing message becomes empty text, because a null pointer must not reach the string
        // or the logger.
        const char* text = callback_data && callback_data->pMessage ? callback_data->pMessage : "";
        auto logger = Logger::GetInstance().GetLogger();
        if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
            const std::lock_guard<std::mutex> lock(recorded_error_mutex);
            // With errors A, B and C in one call, A is kept for the caller and B and C are logged
            // here.
            if (recorded_error) {
                logger->error("{}", text);
            } else {
                recorded_error = text;
            }
        } else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
            logger->warn("{}", text);
        } else {
            logger->info("{}", text);
        }
    } catch (...) {
        // Nothing may leave this function; a message that could not be
        // recorded or logged is lost.
    }
    return VK_FALSE;
}

void RaiseRecordedDebugError() {
    if (std::optional<std::string> error = TakeRecordedError()) {
        // The slot is already empty at this point, so the same error is not raised twice.
        throw std::runtime_error(*error);
    }
}

void LogRecordedDebugError() noexcept {
    try {
        if (std::optional<std::string> error = TakeRecordedError()) {
            Logger::GetInstance().GetLogger()->error("{}", *error);
        }
    } catch (...) {
        // Tear-down goes on without the message.
    }
}

VkDebugUtilsMessengerCreateInfoEXT DebugMessengerCreateInfo() {
    VkDebugUtilsMessengerCreateInfoEXT info{};
    info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT |
                           VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                           VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    info.pfnUserCallback = DebugMessengerCallback;
    info.pUserData = nullptr;
    return info;
}

}  // namespace vessa::vulkan
