#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace velorin::server {

// The frames a play stream sent lately: which tick each carried and when it
// went, so that the frame a client says it had applied tells which tick it
// had seen, and how long the frame took to come back as that claim (the
// stream's own round trip, which a proxy or a slow client adds to the
// kernel's). Not thread-safe.
class SentFrames {
  public:
    using Clock = std::chrono::steady_clock;

    // Frames older than this many are forgotten.
    static constexpr std::size_t kKept = 256;

    void Sent(std::uint32_t frame, std::uint64_t tick, Clock::time_point at);
    // The tick of the frame the client says it had applied: 0 for frame 0 (it
    // had applied none) or a frame too old to be kept, the newest tick sent
    // for a frame not sent yet. A newer claim than the last one measures the
    // round trip.
    std::uint64_t Claimed(std::uint32_t frame, Clock::time_point now);
    // Smoothed over the claims, in seconds; 0 before the first.
    double RoundTrip() const { return round_trip_; }

  private:
    struct Frame {
        std::uint32_t number = 0;
        std::uint64_t tick = 0;
        Clock::time_point at;
    };
    std::deque<Frame> frames_;
    std::uint32_t last_claim_ = 0;
    double round_trip_ = 0.0;
};

}  // namespace velorin::server
