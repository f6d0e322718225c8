#pragma once

#include <cstdint>

namespace vessa {

// Kind of window the factory builds. The enumerations hold any integer so that
// unsupported values reach the factory's errors.
enum class WindowEnum : std::int32_t {
    NONE = 0,  // hidden window, one frame, no screen
    SDL2 = 1,  // visible window with the event loop
};

enum class DeviceEnum : std::int32_t {
    OPENGL = 0,
    VULKAN = 1,
};

enum class FullScreenEnum : std::int32_t {
    WINDOW = 0,
    FULLSCREEN = 1,          // exclusive full screen
    FULLSCREEN_DESKTOP = 2,  // borderless, at the desktop's size
};

}  // namespace vessa
