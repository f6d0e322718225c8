/*
 * Computes when a chunk may leave, in whole microseconds, from its arrival, a seeded jitter sample
 * and the previous release time.
 */
#include "tools/lag_proxy/release_schedule.h"

#include <algorithm>
#include <cmath>

namespace velorin::tools {

namespace {

std::chrono::microseconds FromMilliseconds(double milliseconds) {
    return std::chrono::microseconds(std::llround(milliseconds * 1000.0));
}

}  // namespace

ReleaseSchedule::ReleaseSchedule(const DirectionLag& lag, std::uint64_t seed)
    : delay_(FromMilliseconds(lag.delay_ms)),
      jitter_(FromMilliseconds(lag.jitter_ms)),
      random_(seed) {}

ReleaseSchedule::Clock::time_point ReleaseSchedule::Next(Clock::time_point arrival) {
    std::chrono::microseconds wait = delay_;
    if (jitter_.count() > 0) {
        std::uniform_int_distribution<std::chrono::microseconds::rep> extra(-jitter_.count(),
                                                                            jitter_.count());
        wait += std::chrono::microseconds(extra(random_));
    }
    wait = std::max(wait, std::chrono::microseconds(0));
    // With a 50 ms delay, a chunk arriving at 0 with +15 leaves at 65; one arriving at 10 with -10
    // would leave at 50 and is held to 65.
    last_ = std::max(arrival + wait, last_);
    return last_;
}

}  // namespace velorin::tools
