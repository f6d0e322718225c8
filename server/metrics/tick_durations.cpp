/*
 * Sorts tick times into histogram buckets and reads them back. Observe adds one to a bucket and
 * the time to a running sum, and Read copies both into a Reading, whose Count and Late add up
 * buckets. The bounds are fixed at construction, so only the counters change.
 */
#include "server/metrics/tick_durations.h"

#include <algorithm>
#include <numeric>

namespace velorin::server {

namespace {

std::vector<double> BoundsWith(double period) {
    std::vector<double> bounds{0.001, 0.0025, 0.005, 0.01, 0.02, 0.05, 0.1, 0.25, 1.0};
    if (period > 0.0 && std::find(bounds.begin(), bounds.end(), period) == bounds.end()) {
        // Inserted in its place, since the binary searches below need ascending bounds. A period
        // of 1/30 s goes between 0.02 and 0.05.
        bounds.insert(std::upper_bound(bounds.begin(), bounds.end(), period), period);
    }
    return bounds;
}

}  // namespace

TickDurations::TickDurations(double period)
    : period_(period), bounds_(BoundsWith(period)), counts_(bounds_.size() + 1) {}

void TickDurations::Observe(std::chrono::steady_clock::duration took) {
    const double seconds = std::chrono::duration<double>(took).count();
    // Finds the first bound not below the time, so a tick of exactly 0.005 s counts under 0.005.
    // One slower than every bound gets the index past the last, which is the extra counter.
    const auto bucket = std::lower_bound(bounds_.begin(), bounds_.end(), seconds) - bounds_.begin();
    counts_[static_cast<std::size_t>(bucket)].Add();
    // The counter is unsigned, so a negative duration is added as zero instead of wrapping.
    nanoseconds_.Add(static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, std::chrono::nanoseconds(took).count())));
}

TickDurations::Reading TickDurations::Read() const {
    Reading reading;
    reading.period = period_;
    reading.bounds = bounds_;
    reading.counts.reserve(counts_.size());
    for (const RelaxedCounter& count : counts_) {
        reading.counts.push_back(count.Get());
    }
    reading.sum_seconds = static_cast<double>(nanoseconds_.Get()) * 1e-9;
    return reading;
}

std::uint64_t TickDurations::Reading::Count() const {
    return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
}

std::uint64_t TickDurations::Reading::Late() const {
    // The period is a bound: every bucket after its own is late.
    const auto on_time = std::upper_bound(bounds.begin(), bounds.end(), period) - bounds.begin();
    return std::accumulate(counts.begin() + on_time, counts.end(), std::uint64_t{0});
}

}  // namespace velorin::server
