#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <grpcpp/support/status.h>

#include "server/transport/latest_stream.h"
#include "server/world/tick_snapshot.h"

namespace velorin::server {

// Hands the newest tick to every open stream, VelorinService's update streams and
// the play streams alike, each of which sends its own player's share of it. A
// stream that is still sending an older one skips to the newest when it is
// done, so a slow client never makes snapshots pile up.
//
// Locks: the stream set, then a stream's own lock, then the newest snapshot's;
// streams are woken with none of the hub's locks held.
class SnapshotHub final : public StreamSource {
  public:
    // At most max_streams streams in all, max_per_connection from one
    // connection and max_per_address from one address.
    SnapshotHub(std::size_t max_streams, std::size_t max_per_connection,
                std::size_t max_per_address);
    SnapshotHub(const SnapshotHub&) = delete;
    SnapshotHub& operator=(const SnapshotHub&) = delete;

    void Publish(std::shared_ptr<const TickSnapshot> snapshot);
    std::shared_ptr<const TickSnapshot> Latest() const;

    // Adds an update stream of caller, which asked with an UpdateRequest, to
    // get its connection's share of each tick; the status to end it with
    // instead when the request is not one, or Admit refuses it.
    Attached Attach(LatestStream* stream, const Caller& caller, grpc::ByteBuffer* request) override;
    void Detach(LatestStream* stream) override;
    // Takes a stream of caller into the set the ticks wake; the status to end
    // it with instead when the connection is unknown, or the hub is closed or
    // holds as many streams as it may (in all, of the connection or of its
    // address). Detach lets it go.
    std::optional<grpc::Status> Admit(LatestStream* stream, const Caller& caller);
    // Ends every stream with status and refuses new ones.
    void Close(const grpc::Status& status);
    // True when every stream has gone within limit.
    bool WaitUntilEmpty(std::chrono::milliseconds limit);

    std::size_t StreamCount() const;
    // Snapshots each open stream has sent so far, by stream.
    std::map<const LatestStream*, std::uint64_t> DeliveredCounts() const;

  private:
    // Whose a stream is.
    struct Owner {
        std::string connection;
        std::string address;
    };

    const std::size_t max_streams_;
    const std::size_t max_per_connection_;
    const std::size_t max_per_address_;
    mutable std::mutex streams_mutex_;
    std::condition_variable streams_changed_;
    // Each stream with its owner, and the number of streams by connection and
    // by address.
    std::map<LatestStream*, Owner> streams_;
    std::map<std::string, std::size_t, std::less<>> per_connection_;
    std::map<std::string, std::size_t, std::less<>> per_address_;
    bool closed_ = false;
    std::optional<grpc::Status> close_status_;
    mutable std::mutex latest_mutex_;
    std::shared_ptr<const TickSnapshot> latest_;
};

}  // namespace velorin::server
