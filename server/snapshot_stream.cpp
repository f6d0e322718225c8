/*
 * Sends snapshots to one client, one write at a time, as a gRPC callback reactor. Each event
 * (start, wake, finished write, cancel, end) records what changed under mutex_ and then calls
 * Pump, which alone starts a write or finishes the call. OnDone comes last and frees the object.
 */
#include "server/snapshot_stream.h"

#include "server/snapshot_hub.h"
#include "server/thread_handoff.h"

namespace velorin::server {

SnapshotStream::SnapshotStream(SnapshotHub& hub, std::string connection)
    : hub_(hub), connection_(std::move(connection)) {
    MarkHandedOver(this);
}

void SnapshotStream::Start() {
    if (const auto refusal = hub_.Attach(this, connection_)) {
        End(*refusal);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set only after the hub took the stream, so OnDone does not detach one that was refused.
        attached_ = true;
    }
    Pump();
}

void SnapshotStream::Wake() {
    Pump();
}

std::uint64_t SnapshotStream::Delivered() const {
    return delivered_;
}

void SnapshotStream::OnWriteDone(bool ok) {
    MarkTakenOver(this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        writing_ = false;
        if (ok) {
            ++delivered_;
        } else if (!end_status_) {
            end_status_ = grpc::Status(grpc::StatusCode::UNAVAILABLE, "the client is gone");
        }
    }
    Pump();
}

void SnapshotStream::OnCancel() {
    MarkTakenOver(this);
    End(grpc::Status::CANCELLED);
}

void SnapshotStream::OnDone() {
    MarkTakenOver(this);
    bool attached = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        attached = attached_;
    }
    if (attached) {
        hub_.Detach(this);
    }
    // gRPC calls OnDone after every other reaction, so nothing of the stream may be touched after
    // this.
    delete this;
}

void SnapshotStream::End(const grpc::Status& status) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first status wins: a cancel after the hub's closing does not replace it.
        if (!end_status_) {
            end_status_ = status;
        }
    }
    Pump();
}

void SnapshotStream::Pump() {
    std::shared_ptr<const TickSnapshot> next;
    std::optional<grpc::Status> finish;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returning here loses nothing, as OnWriteDone pumps again. If 5 and 6 arrive while 4 is
        // being written, only 6 follows.
        if (finished_ || writing_) {
            return;
        }
        if (end_status_) {
            // Set under the lock, so two threads cannot both reach Finish, which a call allows
            // once.
            finished_ = true;
            finish = end_status_;
        } else {
            next = hub_.Latest();
            if (!next || next->Sequence() == sent_sequence_) {
                return;
            }
            sent_sequence_ = next->Sequence();
            writing_ = true;
        }
    }
    // No lock of ours is held while the snapshot is assembled or gRPC works;
    // writing_ keeps every other Pump away from message_.
    if (finish) {
        Finish(*finish);
    } else {
        message_ = next->Assemble(connection_);
        StartWrite(&message_);
    }
}

}  // namespace velorin::server
