#pragma once

#include <chrono>
#include <cstdint>
#include <random>

#include "tools/lag_proxy/lag_settings.h"

namespace velorin::tools {

// When each chunk read in one direction of a connection may leave: its arrival
// plus the delay and a jitter sample, but never before the chunk read ahead of
// it, so that the byte stream keeps its order whatever the jitter.
class ReleaseSchedule {
  public:
    using Clock = std::chrono::steady_clock;

    ReleaseSchedule(const DirectionLag& lag, std::uint64_t seed);

    Clock::time_point Next(Clock::time_point arrival);

  private:
    std::chrono::microseconds delay_;
    std::chrono::microseconds jitter_;
    std::mt19937_64 random_;
    Clock::time_point last_ = Clock::time_point::min();
};

}  // namespace velorin::tools
