#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/server_callback.h>

namespace velorin::server {

class SnapshotHub;

// One client's update stream: writes its share of the hub's newest tick
// whenever the previous write is done, until the client goes, a write fails or
// the hub closes.
// Owned by gRPC; deletes itself when the call is over.
class SnapshotStream final : public grpc::ServerWriteReactor<grpc::ByteBuffer> {
  public:
    // connection: the client's connection (the gRPC peer).
    SnapshotStream(SnapshotHub& hub, std::string connection);

    // Joins the hub and sends the newest snapshot; ends the call when the hub
    // refuses the stream.
    void Start();
    // A newer snapshot may be waiting.
    void Wake();
    // Ends the call with status once the write in flight is done (at once when
    // nothing is in flight).
    void End(const grpc::Status& status);
    std::uint64_t Delivered() const;

    void OnWriteDone(bool ok) override;
    void OnCancel() override;
    void OnDone() override;

  private:
    // Ends the call, or writes the newest snapshot when nothing is in flight.
    void Pump();

    SnapshotHub& hub_;
    const std::string connection_;
    std::mutex mutex_;
    bool attached_ = false;
    bool writing_ = false;
    bool finished_ = false;
    std::optional<grpc::Status> end_status_;
    std::uint64_t sent_sequence_ = 0;
    // The write in flight; touched only by the one Pump that starts it.
    grpc::ByteBuffer message_;
    std::atomic<std::uint64_t> delivered_{0};
};

}  // namespace velorin::server
