/*
 * Runs the two-way play stream: snapshots go down as frames, and creates and reports come up.
 * Source admits a stream to the hub and makes its Feed. The feed's Newer turns the hub's latest
 * snapshot into a serialized frame, and Heard passes the client's message to the world. The two
 * meet in created_, where Heard leaves an answer for Newer to send, and in sent_, where Newer
 * records frames that Heard later matches with the client's claims. Both are guarded by mutex_,
 * which is not held during calls into the world.
 */
#include "server/play_service.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>
#include <grpcpp/support/proto_buffer_reader.h>

#include "play_stream/frame_encoder.h"
#include "server/sent_frames.h"
#include "server/transport/rate_budget.h"

namespace velorin::server {

// One stream's side of the play: its frames, and what its client says.
// Heard runs on the stream's queue thread, Newer under the stream's lock on
// whichever thread writes; the feed's own lock keeps them apart.
class PlayService::Feed final : public StreamFeed {
  public:
    Feed(PlayService& service, Caller caller, std::string owner)
        : service_(service),
          caller_(std::move(caller)),
          owner_(std::move(owner)),
          messages_(service.messages_per_second_, 2.0 * service.messages_per_second_,
                    RateBudget::Clock::now()) {}

    std::optional<grpc::ByteBuffer> Newer() override {
        const auto latest = service_.hub_.Latest();
        std::optional<proto::Created> created;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A waiting answer is reason enough for a frame, even when the snapshot is one already
            // sent. Before the first snapshot nothing is sent, and the answer stays in created_
            // for a later call.
            if (!latest || (latest->Sequence() == sequence_ && !created_)) {
                return std::nullopt;
            }
            // Takes the answer and clears the member in one step, so it goes out in one frame
            // only. The lock ends here, so Heard need not wait while the frame is selected and
            // encoded.
            created.swap(created_);
        }
        sequence_ = latest->Sequence();
        int rank = 0;
        latest->SelectPlay(owner_, seen_, rank);
        encoder_.Encode(latest->Time(), rank, seen_, created ? &*created : nullptr, frame_);
        {
            // Recorded after encoding, when the frame has its number, and before the buffer is
            // handed over for writing, so that a client's claim to have applied this frame cannot
            // arrive ahead of the record.
            std::lock_guard<std::mutex> lock(mutex_);
            sent_.Sent(frame_.frame(), sequence_, SentFrames::Clock::now());
        }
        // ByteSizeLong also stores the sizes that SerializeWithCachedSizesToArray relies on, so it
        // must come first, with no change to the frame in between. The slice takes over the
        // allocated memory and holds its own copy of the bytes, which leaves frame_ free for
        // reuse.
        const std::size_t size = frame_.ByteSizeLong();
        grpc::Slice slice(grpc_slice_malloc(size), grpc::Slice::STEAL_REF);
        frame_.SerializeWithCachedSizesToArray(const_cast<std::uint8_t*>(slice.begin()));
        return grpc::ByteBuffer(&slice, 1);
    }

    std::optional<grpc::Status> Heard(const grpc::ByteBuffer& message) override {
        // Charged before parsing, so a message that turns out to be malformed uses up the budget
        // too.
        if (!messages_.Spend(1.0, RateBudget::Clock::now())) {
            return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                                fmt::format("more than {:g} messages a second on a play stream",
                                            service_.messages_per_second_));
        }
        proto::PlayUp up;
        // The reader needs a buffer it may change, and message is const.
        grpc::ByteBuffer copy = message;
        grpc::ProtoBufferReader reader(&copy);
        if (!up.ParseFromZeroCopyStream(&reader)) {
            return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "not a PlayUp");
        }
        // Identified again for what the connection is now (its round trip).
        Caller current = caller_;
        if (up.has_create() || up.has_report()) {
            current = service_.callers_.Identify(caller_.peer, true);
        }
        // Comes before the report, so when one message carries both, the world gets the create
        // first. A create that fails does not end the stream: its code and message go back in the
        // answer, just as a success does.
        if (up.has_create()) {
            const grpc::Status status = service_.world_.With([&](GameWorld& w) {
                return w.CreateCharacter(
                    up.create(),
                    CharacterOwner{owner_, caller_.connection, caller_.address, Protocol::kPlay},
                    service_.clock_());
            });
            proto::Created answer;
            answer.set_name(up.create().name());
            answer.set_code(status.error_code());
            answer.set_message(status.error_message());
            std::lock_guard<std::mutex> lock(mutex_);
            created_ = std::move(answer);
        }
        if (up.has_report() && !up.report().name().empty()) {
            ReportTiming timing;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                timing.applied_tick = sent_.Claimed(up.applied_frame(), SentFrames::Clock::now());
                // Takes the larger of the connection's round trip and the one measured from this
                // stream's frames. The lock is released before the world is entered.
                timing.round_trip = std::max(current.round_trip, sent_.RoundTrip());
            }
            // A report the world does not take (not the stream's, a character
            // that is gone) changes nothing, as on VelorinService's ReportInGame.
            service_.world_.With([&](GameWorld& w) {
                return w.Report(up.report(), owner_, service_.clock_(), timing);
            });
        }
        return std::nullopt;
    }

  private:
    PlayService& service_;
    const Caller caller_;
    const std::string owner_;
    std::mutex mutex_;
    // The answer to a create, until a frame carries it.
    std::optional<proto::Created> created_;
    SentFrames sent_;
    // Only Newer touches these.
    std::uint64_t sequence_ = 0;
    play::FrameEncoder encoder_;
    proto::PlayDown frame_;
    std::vector<play::Seen> seen_;
    // Only Heard touches this.
    RateBudget messages_;
};

class PlayService::Source final : public StreamSource {
  public:
    explicit Source(PlayService& service) : service_(service) {}

    Attached Attach(LatestStream* stream, const Caller& caller,
                    grpc::ByteBuffer* /*request*/) override {
        // A refused stream gets no feed, and the refusal is the answer. The request goes unused,
        // as the client's messages arrive through Heard.
        if (auto refusal = service_.hub_.Admit(stream, caller)) {
            return *refusal;
        }
        // The number tells apart several streams on one connection, for example "c1 play #3" and
        // "c1 play #4". This text is the owner that creates, reports and SelectPlay go by, so it
        // must not be used twice.
        return std::make_unique<Feed>(
            service_, caller,
            fmt::format("{} play #{}", caller.connection, service_.next_stream_++));
    }
    void Detach(LatestStream* stream) override { service_.hub_.Detach(stream); }

  private:
    PlayService& service_;
};

PlayService::PlayService(SharedWorld& world, SnapshotHub& hub, CallerDirectory& callers,
                         std::function<double()> clock, double messages_per_second)
    : world_(world),
      hub_(hub),
      callers_(callers),
      clock_(std::move(clock)),
      messages_per_second_(messages_per_second),
      source_(std::make_unique<Source>(*this)) {
    // play_ holds plain pointers to members of this service, and the lambda holds this, so the
    // service has to stay in place and outlive the streams made from it. The same queue is passed
    // for the call's own events and for the arrival of a new call.
    play_.ask_two_way = [this](grpc::ServerContext* context, StreamMethod::ReaderWriter* stream,
                               grpc::ServerCompletionQueue* queue,
                               void* tag) { RequestPlay(context, stream, queue, queue, tag); };
    play_.source = source_.get();
    play_.callers = &callers_;
    play_.playing = true;
    play_.traffic = &traffic_;
}

PlayService::~PlayService() = default;

void PlayService::Serve(const CallQueues& queues) {
    // Each queue gets an Await of its own, and all of them share the one description in play_.
    for (std::size_t i = 0; i < queues.Count(); ++i) {
        LatestStream::Await(play_, queues, queues.Queue(i));
    }
}

}  // namespace velorin::server
