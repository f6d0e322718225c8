#pragma once

#include <chrono>

namespace velorin::overlay {

// Seconds from then until now, for the overlays' "timer_s".
inline double SecondsSince(std::chrono::steady_clock::time_point then) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

}  // namespace velorin::overlay
