#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "server/metrics/relaxed_counter.h"

namespace velorin::server {

// How long the world's ticks take, as a histogram's buckets: the ticker
// observes, anyone reads, each with relaxed atomic operations only.
class TickDurations {
  public:
    // The buckets' upper bounds in seconds: from a millisecond to a second,
    // and period, the time one tick has (1 / tick rate), so that the ticks
    // slower than their rate show.
    explicit TickDurations(double period);
    TickDurations(const TickDurations&) = delete;
    TickDurations& operator=(const TickDurations&) = delete;

    void Observe(std::chrono::steady_clock::duration took);

    struct Reading {
        double period = 0.0;
        // Upper bounds, ascending; counts has one more, the ticks above all.
        std::vector<double> bounds;
        // Ticks by bucket (each tick in one bucket, not cumulative).
        std::vector<std::uint64_t> counts;
        double sum_seconds = 0.0;

        std::uint64_t Count() const;
        // Ticks that took longer than the period.
        std::uint64_t Late() const;
    };
    Reading Read() const;

  private:
    const double period_;
    const std::vector<double> bounds_;
    std::vector<RelaxedCounter> counts_;
    RelaxedCounter nanoseconds_;
};

}  // namespace velorin::server
