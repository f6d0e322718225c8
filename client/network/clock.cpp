/*
 * Returns standard clock readings as plain numbers; the wall clock can jump when the system time
 * is set, so only the steady one suits measuring intervals.
 */
#include "client/network/clock.h"

#include <chrono>

namespace velorin {

std::int64_t SystemClockTicks() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double SystemClockSeconds() {
    // 15,000,000 ticks give 1.5.
    return static_cast<double>(SystemClockTicks()) / 1e7;
}

std::int64_t SteadyClockNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace velorin
