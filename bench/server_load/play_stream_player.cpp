/*
 * Plays one player of the load over a single bidirectional stream of raw byte buffers. Each frame
 * read is counted, decoded into a world and followed by at most one message up, which may carry
 * the character's next step or a request for a new character; a separate ping brings the rules
 * both depend on. After Start, gRPC's callbacks drive everything and share their state under one
 * mutex. Stop has to come after Start and before destruction, because gRPC holds plain pointers
 * into the object until the stream and the ping are done.
 */
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/impl/codegen/proto_utils.h>

#include "bench/server_load/load_player.h"
#include "bench/server_load/walk.h"
#include "client/network/velorin_client.h"
#include "play_stream/frame_decoder.h"
#include "proto/velorin_play.grpc.pb.h"

namespace velorin::load {

namespace {

constexpr char kPlayMethod[] = "/proto.VelorinPlay/Play";
// Frames between looks at whether the character still lives.
constexpr std::uint64_t kLookEvery = 30;

class PlayStreamPlayer final : public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer>,
                               public LoadPlayer {
  public:
    explicit PlayStreamPlayer(const PlayerSetup& setup) : name_(setup.name), random_(setup.seed) {
        grpc::ChannelArguments arguments;
        // Channels with the same target and arguments otherwise take their subchannels from a
        // global pool and would share one TCP connection; a local pool gives each player its own.
        arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        channel_ = grpc::CreateCustomChannel(setup.address, setup.credentials, arguments);
        stub_ = proto::VelorinService::NewStub(channel_);
        generic_ = std::make_unique<grpc::GenericStub>(channel_);
    }

    // Opens the play stream, then pings; the character is asked for on the
    // stream once the rules are in.
    void Start() override {
        generic_->PrepareBidiStreamingCall(&context_, kPlayMethod, {}, this);
        // gRPC holds operations started before StartCall until the call begins, so the first frame
        // already has a buffer to land in.
        StartRead(&frame_bytes_);
        AddHold();  // the writes come from the reads' callbacks
        StartCall();
        Ping();
    }

    void Stop() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        // stopping_ is set first so that no new ping can start during the wait. Cancelling fails
        // the pending read, which removes the hold and lets OnDone come. The ping is not
        // cancelled, only waited for, so its deadline bounds that part of the wait.
        context_.TryCancel();
        std::unique_lock<std::mutex> lock(mutex_);
        done_changed_.wait(lock, [this] { return stream_done_ && !pinging_; });
    }

    Counts GetCounts() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_;
    }
    bool IsWalking() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return walk_.has_value();
    }
    bool IsStreaming() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        // True from construction on: it tells that the stream has not ended, not that it has
        // connected.
        return !stream_done_;
    }

    void OnReadDone(bool ok) override {
        if (!ok) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                read_over_ = true;
                waiting_.reset();
            }
            RemoveHold();  // OnDone follows once the write in flight is done
            return;
        }
        std::optional<proto::PlayUp> up;
        bool ping = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted before decoding, so a frame that fails to parse or apply still counts and
            // still gets its message from NextUp; only Follow is skipped.
            ++counts_.snapshots;
            counts_.bytes += frame_bytes_.Length();
            proto::PlayDown frame;
            grpc::ByteBuffer copy(frame_bytes_);
            if (grpc::SerializationTraits<proto::PlayDown>::Deserialize(&copy, &frame).ok() &&
                !decoder_.Apply(frame)) {
                Follow(frame);
            }
            up = NextUp(ping);
        }
        // The next read overwrites the buffer, so it starts only once the frame is decoded. Ping
        // and Send lock the mutex themselves, and it is not recursive, so they too have to stay
        // outside the block above.
        StartRead(&frame_bytes_);
        if (ping) Ping();
        if (up) Send(*up);
    }
    void OnWriteDone(bool /*ok*/) override {
        std::optional<proto::PlayUp> up;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            writing_ = false;
            if (waiting_ && !read_over_) {
                up = std::move(waiting_);
                waiting_.reset();
            }
        }
        if (up) Send(*up);
    }
    void OnDone(const grpc::Status& /*status*/) override {
        std::lock_guard<std::mutex> lock(mutex_);
        stream_done_ = true;
        // Notified under the lock: otherwise Stop could see the flag, return and let the player be
        // destroyed while this thread still uses the condition variable.
        done_changed_.notify_all();
    }

  private:
    // Asks for the rules; a failure is tried again after the next frame.
    void Ping() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Checked again here, since NextUp decided on the ping under an earlier hold of the
            // lock.
            if (pinging_ || stopping_) return;
            pinging_ = true;
        }
        auto context = std::make_shared<grpc::ClientContext>();
        context->set_deadline(std::chrono::system_clock::now() + VelorinClient::kCallDeadline);
        auto request = std::make_shared<proto::PingRequest>();
        auto response = std::make_shared<proto::PingResponse>();
        request->set_value(kPingValue);
        // The captured pointers keep the context and both messages alive until the call ends.
        stub_->async()->Ping(context.get(), request.get(), response.get(),
                             [this, context, request, response](const grpc::Status& status) {
                                 std::lock_guard<std::mutex> lock(mutex_);
                                 pinging_ = false;
                                 if (status.ok()) parameter_ = response->player_parameter();
                                 done_changed_.notify_all();
                             });
    }

    // Takes what the frame said of the player's character; under the lock.
    void Follow(const proto::PlayDown& frame) {
        // Any answer settles the request. Code 0 starts the search for the character in the world;
        // another code leaves both flags false, so NextUp asks again in the same callback, with a
        // newly drawn color.
        if (frame.has_created() && frame.created().name() == name_) {
            creating_ = false;
            created_ = frame.created().code() == 0;
            walk_.reset();
        }
        // Until the walk starts, every frame is looked at; afterwards only those whose count
        // divides by 30. A character gone at frame 31 is noticed at frame 60, and reports go on
        // until then.
        const bool look = created_ && (!walk_ || counts_.snapshots % kLookEvery == 0);
        if (!look) return;
        decoder_.Fill(world_);
        const auto own = std::find_if(world_.characters().begin(), world_.characters().end(),
                                      [this](const auto& c) { return c.name() == name_; });
        // Absence means death only for a character already seen; one just created may not have
        // appeared yet, so the next frame looks again.
        if (own == world_.characters().end()) {
            if (walk_) {
                // Dead and gone: a new life under the same name.
                created_ = false;
                walk_.reset();
            }
            return;
        }
        if (!walk_) {
            std::vector<proto::Element> ground;
            for (const auto& element : world_.elements()) {
                if (element.type_enum() == proto::TYPE_GROUND) ground.push_back(element);
            }
            walk_.emplace(*own, std::move(ground), parameter_.horizontal_speed(), random_);
            last_step_ = Clock::now();
        }
    }

    // The report after a frame, with a request for a character when one is
    // due; ping when the rules are still to be asked for. Under the lock.
    std::optional<proto::PlayUp> NextUp(bool& ping) {
        if (stopping_) return std::nullopt;
        proto::PlayUp up;
        up.set_applied_frame(decoder_.LastFrame());
        // No colors stands for rules not yet received. The test also keeps the modulo below from
        // dividing by zero.
        if (parameter_.color_parameters_size() == 0) {
            ping = !pinging_;
        } else if (!created_ && !creating_) {
            creating_ = true;
            up.mutable_create()->set_name(name_);
            const auto& colors = parameter_.color_parameters();
            *up.mutable_create()->mutable_color() =
                colors[static_cast<int>(random_() % colors.size())].color();
        }
        if (walk_) {
            // A step covers at most one second: after a gap of 3 s the character walks for 1 s,
            // and the other 2 s are dropped because last_step_ moves to now.
            const auto now = Clock::now();
            proto::ReportInGameRequest& report = *up.mutable_report();
            report.set_name(name_);
            *report.mutable_physic() = walk_->Advance(std::min(Seconds(now - last_step_), 1.0));
            report.set_status_enum(proto::STATUS_ON_GROUND);
            last_step_ = now;
        }
        return up;
    }

    // Writes up, or keeps it (the newest only, but a request for a character)
    // until the write in flight is done.
    void Send(const proto::PlayUp& up) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (writing_) {
                // If the message of frame 12 waits with a create, that of frame 13 is dropped.
                // Replacing it would lose the request while creating_ stays true, and NextUp would
                // not ask again.
                if (!waiting_ || !waiting_->has_create()) waiting_ = up;
                return;
            }
            // gRPC allows one write in flight at a time, and up_bytes_ must stay untouched until
            // OnWriteDone clears this flag.
            writing_ = true;
            up_bytes_.Clear();
            bool own = false;
            grpc::SerializationTraits<proto::PlayUp>::Serialize(up, &up_bytes_, &own);
        }
        StartWrite(&up_bytes_);
    }

    const std::string name_;
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<proto::VelorinService::Stub> stub_;
    std::unique_ptr<grpc::GenericStub> generic_;
    // A context serves a single call, so a player has one stream for its whole life.
    grpc::ClientContext context_;
    grpc::ByteBuffer frame_bytes_;
    grpc::ByteBuffer up_bytes_;

    // Guards all the state declared below it.
    mutable std::mutex mutex_;
    std::condition_variable done_changed_;
    std::mt19937_64 random_;
    proto::PlayerParameter parameter_;
    play::FrameDecoder decoder_;
    proto::UpdateResponse world_;
    bool pinging_ = false;
    bool creating_ = false;
    bool created_ = false;
    bool writing_ = false;
    bool read_over_ = false;
    std::optional<proto::PlayUp> waiting_;
    std::optional<Walk> walk_;
    Clock::time_point last_step_;
    Counts counts_;
    bool stopping_ = false;
    bool stream_done_ = false;
};

}  // namespace

std::unique_ptr<LoadPlayer> MakePlayStreamPlayer(const PlayerSetup& setup) {
    return std::make_unique<PlayStreamPlayer>(setup);
}

}  // namespace velorin::load
