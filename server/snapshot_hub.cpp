#include "server/snapshot_hub.h"

#include <grpcpp/impl/codegen/proto_utils.h>

#include "proto/velorin_service.pb.h"

namespace velorin::server {

SnapshotHub::SnapshotHub(std::size_t max_streams, std::size_t max_per_connection)
    : max_streams_(max_streams), max_per_connection_(max_per_connection) {}

void SnapshotHub::Publish(std::shared_ptr<const TickSnapshot> snapshot) {
    {
        std::lock_guard<std::mutex> lock(latest_mutex_);
        latest_ = std::move(snapshot);
    }
    // Under the set's lock, so that no stream is deleted while it is woken; gRPC
    // never runs a write reactor's OnDone inside StartWrite or Finish.
    std::lock_guard<std::mutex> lock(streams_mutex_);
    for (const auto& [stream, connection] : streams_) {
        stream->Wake();
    }
}

std::shared_ptr<const TickSnapshot> SnapshotHub::Latest() const {
    std::lock_guard<std::mutex> lock(latest_mutex_);
    return latest_;
}

std::optional<grpc::Status> SnapshotHub::Attach(LatestStream* stream, const std::string& connection,
                                                grpc::ByteBuffer& request, std::string& key) {
    // The request's name (the address the client dialled) is not used, but it
    // must be an UpdateRequest.
    proto::UpdateRequest parsed;
    if (!grpc::SerializationTraits<proto::UpdateRequest>::Deserialize(&request, &parsed).ok()) {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "not an UpdateRequest");
    }
    std::lock_guard<std::mutex> lock(streams_mutex_);
    if (closed_) {
        return close_status_;
    }
    if (streams_.size() >= max_streams_) {
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "too many update streams");
    }
    std::size_t& count = per_connection_[connection];
    if (count >= max_per_connection_) {
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                            "too many update streams on this connection");
    }
    ++count;
    key = connection;
    streams_.emplace(stream, connection);
    return std::nullopt;
}

std::optional<grpc::ByteBuffer> SnapshotHub::Newer(const std::string& key,
                                                   std::uint64_t& sequence) const {
    const auto latest = Latest();
    if (!latest || latest->Sequence() == sequence) {
        return std::nullopt;
    }
    sequence = latest->Sequence();
    return latest->Assemble(key);
}

void SnapshotHub::Detach(LatestStream* stream) {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    const auto found = streams_.find(stream);
    if (found != streams_.end()) {
        const auto count = per_connection_.find(found->second);
        if (--count->second == 0) {
            per_connection_.erase(count);
        }
        streams_.erase(found);
    }
    streams_changed_.notify_all();
}

void SnapshotHub::Close(const grpc::Status& status) {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    closed_ = true;
    close_status_ = status;
    for (const auto& [stream, connection] : streams_) {
        stream->End(status);
    }
}

bool SnapshotHub::WaitUntilEmpty(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(streams_mutex_);
    return streams_changed_.wait_for(lock, limit, [this] { return streams_.empty(); });
}

std::size_t SnapshotHub::StreamCount() const {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    return streams_.size();
}

std::map<const LatestStream*, std::uint64_t> SnapshotHub::DeliveredCounts() const {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    std::map<const LatestStream*, std::uint64_t> counts;
    for (const auto& [stream, connection] : streams_) {
        counts.emplace(stream, stream->Delivered());
    }
    return counts;
}

}  // namespace velorin::server
