#include "server/transport/latest_stream.h"

namespace velorin::server {

void LatestStream::Await(const StreamMethod& method, const CallQueues& queues,
                         grpc::ServerCompletionQueue* queue) {
    auto* stream = new LatestStream(method, queues, queue);
    // Tells when the client goes even while no write is in flight.
    stream->context_.AsyncNotifyWhenDone(stream->over_tag_.Hand());
    if (stream->TwoWay()) {
        method.ask_two_way(&stream->context_, &stream->reader_writer_, queue,
                           stream->arrived_.Hand());
    } else {
        method.ask(&stream->context_, &stream->request_, &stream->writer_, queue,
                   stream->arrived_.Hand());
    }
}

LatestStream::LatestStream(const StreamMethod& method, const CallQueues& queues,
                           grpc::ServerCompletionQueue* queue)
    : method_(method),
      source_(*method.source),
      queues_(queues),
      queue_(queue),
      writer_(&context_),
      reader_writer_(&context_) {}

void LatestStream::Arrived(bool ok) {
    if (!ok) {
        // The server is shutting down and the call never started: gRPC will not
        // say that it is over.
        delete this;
        return;
    }
    if (!queues_.Open()) {
        std::lock_guard<std::mutex> lock(mutex_);
        finish_started_ = true;
        return;
    }
    Await(method_, queues_, queue_);
    const Caller caller = method_.callers->Identify(context_.peer(), method_.playing);
    StreamSource::Attached attached = source_.Attach(this, caller, TwoWay() ? nullptr : &request_);
    // The request is read: the stream keeps no more of it than its feed does.
    request_.Clear();
    if (auto* refusal = std::get_if<grpc::Status>(&attached)) {
        End(*refusal);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        feed_ = std::move(std::get<std::unique_ptr<StreamFeed>>(attached));
        attached_ = true;
    }
    if (method_.traffic != nullptr) {
        method_.traffic->streams.Add(1);
    }
    Pump();
    if (TwoWay()) {
        ReadNext();
    }
}

void LatestStream::ReadNext() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (over_ || finish_started_ || reading_ || !queues_.Open()) {
            return;
        }
        reading_ = true;
    }
    reader_writer_.Read(&heard_, read_.Hand());
}

void LatestStream::Read(bool ok) {
    if (ok) {
        // Only this thread touches the feed's reading side.
        const std::optional<grpc::Status> end = feed_->Heard(heard_);
        heard_.Clear();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            reading_ = false;
        }
        if (end) {
            End(*end);
        } else {
            // What the client said may have an answer (a frame) at once.
            Pump();
            ReadNext();
        }
    } else {
        // The client writes no more, or the call is over.
        std::lock_guard<std::mutex> lock(mutex_);
        reading_ = false;
    }
    DeleteIfIdle();
}

bool LatestStream::Pin() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (leaving_) {
        return false;
    }
    ++pins_;
    return true;
}

void LatestStream::Unpin() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --pins_;
    }
    DeleteIfIdle();
}

void LatestStream::Wake() {
    Pump();
}

std::uint64_t LatestStream::Delivered() const {
    return delivered_;
}

void LatestStream::Written(bool ok) {
    // The message stays as it was until the next write: writing_ is still set.
    if (ok && method_.traffic != nullptr) {
        method_.traffic->messages.Add();
        method_.traffic->bytes.Add(message_.Length());
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        writing_ = false;
        if (ok) {
            ++delivered_;
        } else {
            write_failed_ = true;
            if (!end_status_) {
                end_status_ = grpc::Status(grpc::StatusCode::UNAVAILABLE, "the client is gone");
            }
        }
    }
    Pump();
    DeleteIfIdle();
}

void LatestStream::Finished(bool /*ok*/) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = false;
    }
    DeleteIfIdle();
}

void LatestStream::Over(bool /*ok*/) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        over_ = true;
    }
    DeleteIfIdle();
}

void LatestStream::End(const grpc::Status& status) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!end_status_) {
            end_status_ = status;
        }
    }
    Pump();
}

void LatestStream::Pump() {
    std::optional<grpc::ByteBuffer> next;
    std::optional<grpc::Status> finish;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (over_ || finish_started_ || writing_ || !queues_.Open()) {
            return;
        }
        // Once the end is asked for, the newest message the client has not had
        // still goes first (a watch hears NOT_SERVING before it ends), but no
        // more than that one, and none after a failed write.
        if (attached_ && (!end_status_ || (!write_failed_ && !last_sent_))) {
            next = feed_->Newer();
            last_sent_ = end_status_.has_value();
        }
        if (next) {
            writing_ = true;
        } else if (end_status_) {
            finish_started_ = true;
            finishing_ = true;
            finish = end_status_;
        } else {
            return;
        }
    }
    // No lock of ours is held while gRPC works;
    // writing_ keeps every other Pump away from message_, and the stream is not
    // deleted while an operation is in flight.
    if (finish && TwoWay()) {
        reader_writer_.Finish(*finish, finished_.Hand());
    } else if (finish) {
        writer_.Finish(*finish, finished_.Hand());
    } else {
        message_ = std::move(*next);
        if (TwoWay()) {
            reader_writer_.Write(message_, written_.Hand());
        } else {
            writer_.Write(message_, written_.Hand());
        }
    }
}

void LatestStream::DeleteIfIdle() {
    bool attached = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!over_ || writing_ || reading_ || finishing_ || pins_ > 0 || leaving_) {
            return;
        }
        leaving_ = true;
        attached = attached_;
    }
    // Leaving the source first means nothing wakes the stream once it is gone.
    if (attached) {
        source_.Detach(this);
        if (method_.traffic != nullptr) {
            method_.traffic->streams.Add(-1);
        }
    }
    delete this;
}

}  // namespace velorin::server
