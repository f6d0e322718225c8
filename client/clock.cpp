/*
 * Gives wall-clock time as fractional seconds and, separately, a steady reading that never runs
 * backwards, as whole nanoseconds.
 */
#include "client/clock.h"

#include <chrono>

namespace velorin {

double SystemClockSeconds() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // Cut to whole 100 ns ticks first: 12,345,678 ticks give 1.2345678.
    const auto ticks =
        std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    return static_cast<double>(ticks.count()) / 1e7;
}

std::int64_t SteadyClockNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace velorin
