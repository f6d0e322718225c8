#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "proto/velorin_play.grpc.pb.h"
#include "server/snapshot_hub.h"
#include "server/transport/call_queues.h"
#include "server/transport/caller.h"
#include "server/transport/latest_stream.h"
#include "server/transport/traffic.h"
#include "server/world/shared_world.h"

namespace velorin::server {

// The stream method's frames go out as the bytes the encoder made, so it is a
// raw method.
using PlayServiceBase = proto::VelorinPlay::WithRawMethod_Play<proto::VelorinPlay::Service>;

// The play stream (VelorinPlay.Play) beside proto.VelorinService: one two-way
// stream per player. Its client's requests for characters and its reports come
// up on it; each tick its player's view of the world goes down as the change
// since the stream's last frame (play::FrameEncoder). A character made on a
// stream belongs to the stream: only it may report it, the stream's view
// centres on it, and it counts against the shares of the stream's connection
// and address. Every bound of VelorinService's methods holds on it: the streams of
// a connection and of an address (the hub's), the checks of every report (the
// world's), a bound on the messages a stream may send a second, and a slow
// reader that only ever gets the newest frame.
class PlayService final : public PlayServiceBase {
  public:
    // clock gives the server time in seconds; a stream may send
    // messages_per_second messages a second, over any window with a burst of
    // twice as many.
    PlayService(SharedWorld& world, SnapshotHub& hub, CallerDirectory& callers,
                std::function<double()> clock, double messages_per_second);
    ~PlayService() override;

    // Waits for streams on every queue, once the server runs.
    void Serve(const CallQueues& queues);
    // Its streams and what they sent.
    const Traffic& GetTraffic() const { return traffic_; }

  private:
    class Feed;
    class Source;

    SharedWorld& world_;
    SnapshotHub& hub_;
    CallerDirectory& callers_;
    std::function<double()> clock_;
    const double messages_per_second_;
    std::unique_ptr<Source> source_;
    Traffic traffic_;
    StreamMethod play_;
    std::atomic<std::uint64_t> next_stream_{1};
};

}  // namespace velorin::server
