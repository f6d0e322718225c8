#include "engine/frame_clock.h"

#include <cstdio>

namespace vessa {

std::string FormatFrameRate(double frames_per_second) {
    // Sized first: a frame of a few nanoseconds has a rate of many digits.
    const int length = std::snprintf(nullptr, 0, "%f", frames_per_second);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", frames_per_second);
    return text;
}

}  // namespace vessa
