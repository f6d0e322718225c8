#pragma once

#include <vulkan/vulkan_core.h>

namespace vessa::vulkan {

// The debug messenger's callback. Verbose and info messages go to the engine
// log at info level, warnings at warning level, and the Vulkan call goes on.
// An error message is recorded instead of thrown: an exception must not cross
// the Vulkan implementation's C frames. The code that made the Vulkan call
// raises it with RaiseRecordedDebugError once the call has returned. Never
// throws; returns VK_FALSE (the call is not aborted).
VKAPI_ATTR VkBool32 VKAPI_CALL DebugMessengerCallback(
    VkDebugUtilsMessageSeverityFlagBitsEXT severity, VkDebugUtilsMessageTypeFlagsEXT types,
    const VkDebugUtilsMessengerCallbackDataEXT* callback_data, void* user_data);

// Throws std::runtime_error with the text of the first error message recorded
// since the last check, and forgets it; does nothing when none was recorded.
// Later errors of the same call are logged at error level as they arrive.
void RaiseRecordedDebugError();

// Tear-down cannot throw: logs a recorded error message at error level
// instead, and forgets it.
void LogRecordedDebugError() noexcept;

// The messenger the windows create: severities verbose, warning and error (not
// info); general, validation and performance messages; the callback above; no
// user data.
VkDebugUtilsMessengerCreateInfoEXT DebugMessengerCreateInfo();

}  // namespace vessa::vulkan
