#include "server/sent_frames.h"

#include <algorithm>

namespace velorin::server {

namespace {

// As TCP smooths its round trip: each new sample moves it an eighth of the way.
constexpr double kSmoothing = 1.0 / 8.0;

}  // namespace

void SentFrames::Sent(std::uint32_t frame, std::uint64_t tick, Clock::time_point at) {
    frames_.push_back({frame, tick, at});
    if (frames_.size() > kKept) {
        frames_.pop_front();
    }
}

std::uint64_t SentFrames::Claimed(std::uint32_t frame, Clock::time_point now) {
    if (frame == 0 || frames_.empty()) {
        return 0;
    }
    if (frame > frames_.back().number) {
        return frames_.back().tick;
    }
    // Frames are numbered 1, 2, ... in the order they went.
    const auto found = std::lower_bound(
        frames_.begin(), frames_.end(), frame,
        [](const Frame& sent, std::uint32_t number) { return sent.number < number; });
    if (found == frames_.end() || found->number != frame) {
        return 0;
    }
    if (frame > last_claim_) {
        last_claim_ = frame;
        const double sample = std::chrono::duration<double>(now - found->at).count();
        round_trip_ =
            round_trip_ == 0.0 ? sample : round_trip_ + kSmoothing * (sample - round_trip_);
    }
    return found->tick;
}

}  // namespace velorin::server
