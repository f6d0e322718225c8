#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include <grpcpp/completion_queue.h>
#include <grpcpp/server_context.h>
#include <grpcpp/support/async_stream.h>
#include <grpcpp/support/byte_buffer.h>

#include "server/transport/call_queues.h"
#include "server/transport/caller.h"
#include "server/transport/completion_tag.h"
#include "server/transport/traffic.h"

namespace velorin::server {

class LatestStream;

// What one stream sends, and what it hears of the messages its client writes
// (on a two-way stream). Called by one thread at a time: Newer under the
// stream's lock, Heard on the stream's queue thread.
class StreamFeed {
  public:
    virtual ~StreamFeed() = default;
    // The newest message for the stream, when it has not had it.
    virtual std::optional<grpc::ByteBuffer> Newer() = 0;
    // A message of the client's; the status to end the stream with instead.
    virtual std::optional<grpc::Status> Heard(const grpc::ByteBuffer& message) = 0;
};

// What streams send: the newest of something that changes, each stream its
// own view of it. Locks: the source's stream set, then a stream's own lock,
// then whatever a feed takes.
class StreamSource {
  public:
    using Attached = std::variant<std::unique_ptr<StreamFeed>, grpc::Status>;

    // Takes a new stream of caller: request is what it asked with (a server
    // stream), or null (a two-way stream, whose client writes later). Its
    // feed, or the status to end the stream with instead.
    virtual Attached Attach(LatestStream* stream, const Caller& caller,
                            grpc::ByteBuffer* request) = 0;
    // An attached stream is over.
    virtual void Detach(LatestStream* stream) = 0;

  protected:
    ~StreamSource() = default;
};

// One streaming method as the server serves it: how to ask gRPC for its next
// call (ask for a server stream, ask_two_way for a stream both sides write),
// what its streams send, and who is behind each.
struct StreamMethod {
    using Writer = grpc::ServerAsyncWriter<grpc::ByteBuffer>;
    using ReaderWriter = grpc::ServerAsyncReaderWriter<grpc::ByteBuffer, grpc::ByteBuffer>;
    // Ask gRPC for the method's next call on queue, completing tag.
    using Ask = std::function<void(grpc::ServerContext*, grpc::ByteBuffer* request, Writer*,
                                   grpc::ServerCompletionQueue* queue, void* tag)>;
    using AskTwoWay = std::function<void(grpc::ServerContext*, ReaderWriter*,
                                         grpc::ServerCompletionQueue* queue, void* tag)>;

    Ask ask;
    AskTwoWay ask_two_way;
    StreamSource* source = nullptr;
    CallerDirectory* callers = nullptr;
    // Whether opening a stream of the method is playing (which keeps its
    // connection from being closed as idle).
    bool playing = false;
    // Where its open streams and what they write are counted; none when null.
    Traffic* traffic = nullptr;
};

// One client's stream: writes its feed's newest message whenever the previous
// write is done, until the client goes, a write fails or the source ends it; a
// slow client skips to the newest, so messages never pile up. A two-way stream
// also reads its client's messages, one at a time, and hands each to the feed.
// Deletes itself once the call is over, nothing of it is in flight and nobody
// has it pinned.
class LatestStream final {
  public:
    using Writer = StreamMethod::Writer;

    // Waits for the method's next call on queue; when it comes, it joins the
    // source and waits for the one after it. method and queues outlive every
    // stream.
    static void Await(const StreamMethod& method, const CallQueues& queues,
                      grpc::ServerCompletionQueue* queue);

    LatestStream(const LatestStream&) = delete;
    LatestStream& operator=(const LatestStream&) = delete;

    // Keeps the stream from being deleted until Unpin, so that a source may
    // wake it without holding the lock its Detach takes; false (and not
    // pinned) when it is already on its way out.
    bool Pin();
    // May delete the stream: nothing of it may be used afterwards.
    void Unpin();
    // A newer message may be waiting.
    void Wake();
    // Ends the call with status once the write in flight is done and the
    // feed's newest message, if the client has not had it, has gone too.
    void End(const grpc::Status& status);
    std::uint64_t Delivered() const;

  private:
    LatestStream(const StreamMethod& method, const CallQueues& queues,
                 grpc::ServerCompletionQueue* queue);

    bool TwoWay() const { return static_cast<bool>(method_.ask_two_way); }
    void Arrived(bool ok);
    void Written(bool ok);
    void Read(bool ok);
    void Finished(bool ok);
    // The call is over: finished, or the client went.
    void Over(bool ok);
    // Ends the call, or writes the newest message when nothing is in flight.
    void Pump();
    // Reads the client's next message, unless the call is ending.
    void ReadNext();
    // Leaves the source and deletes the stream when the call is over, nothing
    // is in flight and nobody has it pinned; call without the stream's lock.
    void DeleteIfIdle();

    const StreamMethod& method_;
    StreamSource& source_;
    const CallQueues& queues_;
    grpc::ServerCompletionQueue* const queue_;
    grpc::ServerContext context_;
    grpc::ByteBuffer request_;
    Writer writer_;
    StreamMethod::ReaderWriter reader_writer_;
    std::unique_ptr<StreamFeed> feed_;
    std::mutex mutex_;
    bool attached_ = false;
    int pins_ = 0;
    // Deleting: no more pins.
    bool leaving_ = false;
    bool writing_ = false;
    bool reading_ = false;
    bool finish_started_ = false;
    bool finishing_ = false;
    bool over_ = false;
    bool write_failed_ = false;
    // The one message sent after the end was asked for has gone.
    bool last_sent_ = false;
    std::optional<grpc::Status> end_status_;
    // The write in flight; touched only by the one Pump that starts it.
    grpc::ByteBuffer message_;
    // The read in flight; touched only by the queue thread.
    grpc::ByteBuffer heard_;
    std::atomic<std::uint64_t> delivered_{0};
    MemberTag<LatestStream, &LatestStream::Arrived> arrived_{this};
    MemberTag<LatestStream, &LatestStream::Written> written_{this};
    MemberTag<LatestStream, &LatestStream::Read> read_{this};
    MemberTag<LatestStream, &LatestStream::Finished> finished_{this};
    MemberTag<LatestStream, &LatestStream::Over> over_tag_{this};
};

}  // namespace velorin::server
