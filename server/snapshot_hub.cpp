/*
 * Keeps the newest tick and the set of open streams, and brings the two together. Publish stores a
 * snapshot and then wakes the streams; an update stream's feed fetches the newest one through
 * Latest and assembles its connection's share. Admit and Detach keep the set and the counts by
 * connection and address in step under one mutex, which also guards the closing state. A second
 * mutex guards only the newest snapshot, so fetching it never waits for work on the set.
 */
#include "server/snapshot_hub.h"

#include <vector>

#include <grpcpp/impl/codegen/proto_utils.h>

#include "proto/velorin_service.pb.h"

namespace velorin::server {

SnapshotHub::SnapshotHub(std::size_t max_streams, std::size_t max_per_connection,
                         std::size_t max_per_address)
    : max_streams_(max_streams),
      max_per_connection_(max_per_connection),
      max_per_address_(max_per_address) {}

// The snapshot is stored before any stream is woken, so a woken stream finds this one or a newer
// one.
void SnapshotHub::Publish(std::shared_ptr<const TickSnapshot> snapshot) {
    {
        std::lock_guard<std::mutex> lock(latest_mutex_);
        latest_ = std::move(snapshot);
    }
    // The set's lock is held only to pin its streams: each is then woken (its
    // snapshot assembled and written) with no lock of the hub's held, so that
    // streams come and go meanwhile, and a pinned stream is not deleted.
    std::vector<LatestStream*> woken;
    {
        std::lock_guard<std::mutex> lock(streams_mutex_);
        woken.reserve(streams_.size());
        for (const auto& [stream, owner] : streams_) {
            // A stream that refuses the pin is left out; each one taken is owed exactly one Unpin.
            if (stream->Pin()) {
                woken.push_back(stream);
            }
        }
    }
    for (LatestStream* stream : woken) {
        stream->Wake();
        // Last use of the pointer: once unpinned, the stream may be deleted.
        stream->Unpin();
    }
}

std::shared_ptr<const TickSnapshot> SnapshotHub::Latest() const {
    // The caller gets its own reference, so a snapshot being assembled outlives its replacement by
    // Publish.
    std::lock_guard<std::mutex> lock(latest_mutex_);
    return latest_;
}

namespace {

// An update stream's share of each tick: the snapshot of its connection.
class UpdateFeed final : public StreamFeed {
  public:
    UpdateFeed(const SnapshotHub& hub, std::string connection)
        : hub_(hub), connection_(std::move(connection)) {}

    // Skips whatever it missed: if 7 was returned last and 8 and 9 came since, the next call gives
    // 9. As sequence_ starts at 0, a snapshot numbered 0 would count as already sent.
    std::optional<grpc::ByteBuffer> Newer() override {
        const auto latest = hub_.Latest();
        if (!latest || latest->Sequence() == sequence_) {
            return std::nullopt;
        }
        sequence_ = latest->Sequence();
        return latest->Assemble(connection_);
    }
    std::optional<grpc::Status> Heard(const grpc::ByteBuffer& /*message*/) override {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "an update stream hears nothing");
    }

  private:
    const SnapshotHub& hub_;
    const std::string connection_;
    std::uint64_t sequence_ = 0;
};

}  // namespace

StreamSource::Attached SnapshotHub::Attach(LatestStream* stream, const Caller& caller,
                                           grpc::ByteBuffer* request) {
    // The request's name (the address the client dialled) is not used, but it
    // must be an UpdateRequest.
    proto::UpdateRequest parsed;
    if (request == nullptr ||
        !grpc::SerializationTraits<proto::UpdateRequest>::Deserialize(request, &parsed).ok()) {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "not an UpdateRequest");
    }
    // Admission comes after parsing, so a bad request takes no place and raises no count.
    if (auto refusal = Admit(stream, caller)) {
        return *refusal;
    }
    return std::make_unique<UpdateFeed>(*this, caller.connection);
}

// The checks and the additions share one hold of the lock, so two streams cannot both take the
// last place. With max_per_address_ at 4, a caller with 3 streams gets a fourth and the next is
// refused.
std::optional<grpc::Status> SnapshotHub::Admit(LatestStream* stream, const Caller& caller) {
    if (!caller.Known()) {
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, "the connection is closing");
    }
    std::lock_guard<std::mutex> lock(streams_mutex_);
    if (closed_) {
        // Close sets the status together with closed_, so it holds a value here; an empty optional
        // would mean admitted.
        return close_status_;
    }
    if (streams_.size() >= max_streams_) {
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "too many update streams");
    }
    // Looked up with find, as operator[] would leave a zero entry behind for a refused caller.
    const auto on_connection = per_connection_.find(caller.connection);
    if (on_connection != per_connection_.end() && on_connection->second >= max_per_connection_) {
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                            "too many update streams on this connection");
    }
    const auto from_address = per_address_.find(caller.address);
    if (from_address != per_address_.end() && from_address->second >= max_per_address_) {
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                            "too many update streams from this address");
    }
    // Nothing below refuses, so set and counts change together. A stream may be admitted only
    // once: a second time would raise the counts while emplace kept the single entry.
    ++per_connection_[caller.connection];
    ++per_address_[caller.address];
    streams_.emplace(stream, Owner{caller.connection, caller.address});
    return std::nullopt;
}

void SnapshotHub::Detach(LatestStream* stream) {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    const auto found = streams_.find(stream);
    // A stream not in the set changes no count.
    if (found != streams_.end()) {
        const auto on_connection = per_connection_.find(found->second.connection);
        // Entries are dropped at zero, so the maps hold only owners with open streams and do not
        // grow with every connection ever seen.
        if (--on_connection->second == 0) {
            per_connection_.erase(on_connection);
        }
        const auto from_address = per_address_.find(found->second.address);
        if (--from_address->second == 0) {
            per_address_.erase(from_address);
        }
        streams_.erase(found);
    }
    streams_changed_.notify_all();
}

void SnapshotHub::Close(const grpc::Status& status) {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    closed_ = true;
    close_status_ = status;
    // The streams stay in the set until Detach. End runs under the set's lock, so it must not
    // reach Detach on this thread: a std::mutex cannot be taken twice.
    for (const auto& [stream, owner] : streams_) {
        stream->End(status);
    }
}

bool SnapshotHub::WaitUntilEmpty(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(streams_mutex_);
    // The wait releases the lock, so Detach can get in. An empty set returns true at once, and at
    // the limit the answer is whether it is empty then.
    return streams_changed_.wait_for(lock, limit, [this] { return streams_.empty(); });
}

std::size_t SnapshotHub::StreamCount() const {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    return streams_.size();
}

std::map<const LatestStream*, std::uint64_t> SnapshotHub::DeliveredCounts() const {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    std::map<const LatestStream*, std::uint64_t> counts;
    for (const auto& [stream, owner] : streams_) {
        // The pointers serve as keys: once the lock is released, a stream may go, so a caller must
        // not follow them.
        counts.emplace(stream, stream->Delivered());
    }
    return counts;
}

}  // namespace velorin::server
