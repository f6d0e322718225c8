#pragma once

#include <atomic>
#include <cstdint>

namespace velorin::server {

// A count that threads add to and anyone reads without a lock. Every
// operation is a relaxed atomic one, which orders nothing else: counting costs
// a hot path an increment, and a reader (the metrics endpoint, the summary
// line) sees each count on its own, never several as of one moment.
class RelaxedCounter {
  public:
    void Add(std::uint64_t n = 1) { value_.fetch_add(n, std::memory_order_relaxed); }
    std::uint64_t Get() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::uint64_t> value_{0};
};

// The same for a number that goes up and down (what is open now).
class RelaxedGauge {
  public:
    void Add(std::int64_t n) { value_.fetch_add(n, std::memory_order_relaxed); }
    std::int64_t Get() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::int64_t> value_{0};
};

}  // namespace velorin::server
