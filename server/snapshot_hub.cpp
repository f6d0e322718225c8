#include "server/snapshot_hub.h"

#include "server/snapshot_stream.h"

namespace velorin::server {

SnapshotHub::SnapshotHub(std::size_t max_streams) : max_streams_(max_streams) {}

void SnapshotHub::Publish(std::shared_ptr<const Snapshot> snapshot) {
    {
        std::lock_guard<std::mutex> lock(latest_mutex_);
        latest_ = std::move(snapshot);
    }
    // Under the set's lock, so that no stream is deleted while it is woken; gRPC
    // never runs a write reactor's OnDone inside StartWrite or Finish.
    std::lock_guard<std::mutex> lock(streams_mutex_);
    for (SnapshotStream* stream : streams_) {
        stream->Wake();
    }
}

std::shared_ptr<const Snapshot> SnapshotHub::Latest() const {
    std::lock_guard<std::mutex> lock(latest_mutex_);
    return latest_;
}

std::optional<grpc::Status> SnapshotHub::Attach(SnapshotStream* stream) {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    if (closed_) {
        return close_status_;
    }
    if (streams_.size() >= max_streams_) {
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "too many update streams");
    }
    streams_.insert(stream);
    return std::nullopt;
}

void SnapshotHub::Detach(SnapshotStream* stream) {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    streams_.erase(stream);
    streams_changed_.notify_all();
}

void SnapshotHub::Close(const grpc::Status& status) {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    closed_ = true;
    close_status_ = status;
    for (SnapshotStream* stream : streams_) {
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

std::map<const SnapshotStream*, std::uint64_t> SnapshotHub::DeliveredCounts() const {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    std::map<const SnapshotStream*, std::uint64_t> counts;
    for (const SnapshotStream* stream : streams_) {
        counts.emplace(stream, stream->Delivered());
    }
    return counts;
}

}  // namespace velorin::server
