#pragma once

#include <cstdint>

namespace velorin {

// Wall-clock time in seconds, with the 100-nanosecond resolution the game's clock
// has always used.
double SystemClockSeconds();

// Wall-clock time in 100-nanosecond ticks.
std::int64_t SystemClockTicks();

// Monotonic time in nanoseconds.
std::int64_t SteadyClockNanoseconds();

}  // namespace velorin
