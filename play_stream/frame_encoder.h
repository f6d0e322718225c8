#pragma once

#include <absl/container/flat_hash_map.h>
#include <cstdint>
#include <vector>

#include "play_stream/tick_thing.h"
#include "proto/velorin_play.pb.h"

namespace velorin::play {

// How a stream's player sees a thing this tick.
enum class Sight {
    // Within the view: its motion as it is.
    kInView,
    // One of the stream's own characters: also what only its own client reads.
    kOwn,
    // A leader outside the view, for the leaderboard: its name, colour and
    // mass, but not its motion (its position only now and then).
    kFar,
};

struct Seen {
    const TickThing* thing = nullptr;
    Sight sight = Sight::kInView;
};

// The frames of one stream. The stream is one ordered, reliable channel, so
// each frame is the change against what the stream sent before, with no
// acknowledgement: a thing gets a number when it enters the view, with what
// does not change about it; after that only what moved; it is removed when it
// leaves the view or the world. What is at rest costs nothing. A frame may
// come any number of ticks after the last one (a slow reader skips ticks): it
// is the change against what was sent, not against the last tick.
class FrameEncoder {
  public:
    // A leader out of view has its position sent again once it is this far
    // (in quanta, along an axis) from the one sent, and its mass once it
    // changed by this much.
    static constexpr std::int64_t kFarDrift = 5 * 256;
    static constexpr std::int64_t kFarMassStep = 128;

    // Writes into frame (cleared first, so that its memory is reused) the
    // change from what the stream's client was last sent to seen: time in
    // seconds and rank as UpdateResponse has them; created, when not null,
    // answers a create of the client's.
    void Encode(double time, int rank, const std::vector<Seen>& seen, const proto::Created* created,
                proto::PlayDown& frame);
    std::uint32_t Frames() const { return frame_; }
    // Things the client holds now.
    std::size_t Held() const { return sent_.size(); }

  private:
    struct Sent {
        std::uint32_t id = 0;
        Sight sight = Sight::kInView;
        Motion motion;
        OwnMotion own;
        std::uint32_t frame = 0;
    };

    std::uint32_t TakeId();
    void Enter(const Seen& seen, proto::PlayDown& frame);
    void Move(const Seen& seen, Sent& sent, proto::PlayDown& frame);

    absl::flat_hash_map<std::uint64_t, Sent> sent_;
    // What the things seen this frame were sent as, by their place in seen.
    std::vector<Sent*> held_;
    std::vector<std::uint32_t> free_ids_;
    std::uint32_t next_id_ = 1;
    std::uint32_t frame_ = 0;
    std::int64_t time_ = 0;
    int rank_ = -1;
};

}  // namespace velorin::play
