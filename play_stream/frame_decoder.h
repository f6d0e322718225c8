#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "play_stream/tick_thing.h"
#include "proto/velorin_play.pb.h"
#include "proto/velorin_service.pb.h"

namespace velorin::play {

// The client's side of a play stream: applies each frame to what the frames
// before it said, and gives back the complete world a snapshot of
// VelorinService.Update would have carried (within the quanta of quanta.h).
class FrameDecoder {
  public:
    // Things a stream may hold at once; more is a broken server.
    static constexpr std::size_t kMostThings = 1 << 20;

    // Applies the next frame; why it does not follow from the frames before
    // (a number unknown or taken twice, a frame out of order, too many
    // things), leaving the world as it was, or nothing when it does.
    std::optional<std::string> Apply(const proto::PlayDown& frame);
    // The world: elements first (food, then the ground: clients name the first
    // element they touch, and the ground is always touched), then the
    // characters; the time and the rank. Reuses what world holds.
    void Fill(proto::UpdateResponse& world) const;

    std::uint32_t LastFrame() const { return frame_; }
    std::size_t Held() const { return things_.size(); }

  private:
    struct Known {
        proto::Thing fixed;
        Motion motion;
        OwnMotion own;
        bool own_known = false;
    };

    void FillElement(const Known& known, proto::Element& element) const;
    void FillCharacter(const Known& known, proto::Character& character) const;

    std::map<std::uint32_t, Known> things_;
    std::uint32_t frame_ = 0;
    std::int64_t time_ = 0;
    int rank_ = 0;
};

}  // namespace velorin::play
