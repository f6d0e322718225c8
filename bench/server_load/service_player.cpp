/*
 * Plays one load-test player against the server: an update stream read as raw bytes, with unary
 * calls beside it on the same channel. A successful ping leads to creating the character, and a
 * later snapshot that contains it starts its walk. A snapshot triggers a report, and the report's
 * answer starts the next read, so the server's answers set the pace. Stop must follow Start and
 * return before the player is destroyed, because the callbacks hold a plain pointer to it.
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
#include "proto/velorin_service.grpc.pb.h"

namespace velorin::load {

namespace {

// The generic stub takes the method as text, so this must match the package, service and method
// names in the proto file.
constexpr char kUpdateMethod[] = "/proto.VelorinService/Update";

// One player on a connection of its own. Every callback runs on gRPC's
// threads; the player's lock guards its state.
class ServicePlayer final : public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer>,
                            public LoadPlayer {
  public:
    explicit ServicePlayer(const PlayerSetup& setup) : name_(setup.name), random_(setup.seed) {
        grpc::ChannelArguments arguments;
        // Channels to the same address could otherwise share one connection through gRPC's global
        // subchannel pool.
        arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        channel_ = grpc::CreateCustomChannel(setup.address, setup.credentials, arguments);
        stub_ = proto::VelorinService::NewStub(channel_);
        generic_ = std::make_unique<grpc::GenericStub>(channel_);
    }

    // Opens the update stream, then pings and creates the character.
    void Start() override {
        proto::UpdateRequest request;
        request.set_name("load");
        bool own = false;
        // Serialised by hand because the generic stream carries byte buffers; the buffer is a
        // member since the write outlives Start.
        grpc::SerializationTraits<proto::UpdateRequest>::Serialize(request, &request_bytes_, &own);
        generic_->PrepareBidiStreamingCall(&stream_context_, kUpdateMethod, {}, this);
        // These operations wait for StartCall. The single request is followed by a half-close,
        // after which the stream only reads.
        StartWrite(&request_bytes_);
        StartWritesDone();
        StartRead(&snapshot_);
        StartCall();
        Ping();
    }

    // Ends the stream and waits until gRPC is done with the player.
    void Stop() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set before cancelling, so Opened refuses new calls and calls_ can only fall while
            // Stop waits.
            stopping_ = true;
        }
        stream_context_.TryCancel();
        std::unique_lock<std::mutex> lock(mutex_);
        // Unary calls are not cancelled, so the wait can last until their deadline.
        done_changed_.wait(lock, [this] { return stream_done_ && calls_ == 0; });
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
        return !stream_done_;
    }

    void OnReadDone(bool ok) override {
        if (!ok) return;  // OnDone follows
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++counts_.snapshots;
            // The serialised size is known without parsing; only Locate pays for a parse, while a
            // created character has no walk yet.
            counts_.bytes += snapshot_.Length();
            if (created_ && !walk_) Locate();
        }
        // Until the report's answer starts the next read.
        AddHold();
        Report();
    }
    void OnDone(const grpc::Status& /*status*/) override {
        std::lock_guard<std::mutex> lock(mutex_);
        stream_done_ = true;
        done_changed_.notify_all();
    }

  private:
    // A unary call in flight: its context and messages.
    template <typename Request, typename Response>
    struct Call {
        // The client gives each call a deadline, which the server's gRPC keeps a
        // timer for.
        Call() {
            context.set_deadline(std::chrono::system_clock::now() + VelorinClient::kCallDeadline);
        }
        grpc::ClientContext context;
        Request request;
        Response response;
    };

    // Counts a call about to start; false once the player is stopping.
    bool Opened() {
        // Checking and counting under one lock means a call is either seen by Stop's wait or
        // refused.
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return false;
        ++calls_;
        return true;
    }
    void Closed() {
        std::lock_guard<std::mutex> lock(mutex_);
        --calls_;
        // Notified under the lock, so a waiting Stop cannot return and let the player be destroyed
        // while the condition variable is still in use here.
        done_changed_.notify_all();
    }

    // Asks for the rules; a failure is tried again after the next snapshot.
    void Ping() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pinging_) return;
            pinging_ = true;
        }
        if (!Opened()) return;
        // The callback's copy of the pointer keeps the context and messages alive until the call
        // ends.
        auto call = std::make_shared<Call<proto::PingRequest, proto::PingResponse>>();
        call->request.set_value(kPingValue);
        stub_->async()->Ping(&call->context, &call->request, &call->response,
                             [this, call](const grpc::Status& status) {
                                 bool create = false;
                                 {
                                     std::lock_guard<std::mutex> lock(mutex_);
                                     pinging_ = false;
                                     if (status.ok()) {
                                         parameter_ = call->response.player_parameter();
                                         create = true;
                                     }
                                 }
                                 // Runs before Closed, so that calls_ stays above zero while
                                 // Create still uses the player.
                                 if (create) Create();
                                 Closed();
                             });
    }

    // Makes the character; a refusal is tried again after the next snapshot.
    void Create() {
        auto call =
            std::make_shared<Call<proto::CreateCharacterRequest, proto::CreateCharacterResponse>>();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (creating_) return;
            creating_ = true;
            call->request.set_name(name_);
            const auto& colors = parameter_.color_parameters();
            // Without colours the field stays unset, which also avoids a remainder by zero. With 5
            // colours, a draw of 17 picks index 2.
            if (!colors.empty()) {
                *call->request.mutable_color() =
                    colors[static_cast<int>(random_() % colors.size())].color();
            }
        }
        if (!Opened()) return;
        stub_->async()->CreateCharacter(&call->context, &call->request, &call->response,
                                        [this, call](const grpc::Status& status) {
                                            {
                                                std::lock_guard<std::mutex> lock(mutex_);
                                                creating_ = false;
                                                created_ = status.ok();
                                                // Dropping the old walk makes OnReadDone search for
                                                // the character again once it is created.
                                                walk_.reset();
                                            }
                                            Closed();
                                        });
    }

    // Finds the new character in the snapshot just read; under the lock.
    void Locate() {
        grpc::ByteBuffer copy(snapshot_);
        proto::UpdateResponse response;
        if (!grpc::SerializationTraits<proto::UpdateResponse>::Deserialize(&copy, &response).ok()) {
            return;
        }
        std::vector<proto::Element> ground;
        for (const auto& element : response.elements()) {
            if (element.type_enum() == proto::TYPE_GROUND) ground.push_back(element);
        }
        // If the name is not there yet, walk_ stays empty and the next snapshot is searched.
        for (const auto& character : response.characters()) {
            if (character.name() == name_) {
                walk_.emplace(character, std::move(ground), parameter_.horizontal_speed(), random_);
                last_step_ = Clock::now();
                return;
            }
        }
    }

    // Reports the character as the client does after every snapshot; the next
    // read starts when the answer is in.
    void Report() {
        auto call =
            std::make_shared<Call<proto::ReportInGameRequest, proto::ReportInGameResponse>>();
        bool create = false;
        bool ping = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ping = !pinging_ && parameter_.color_parameters_size() == 0;
            create = !created_ && !creating_ && !ping;
            // A player without a character still reports, with no name, because the answer is what
            // starts the next read.
            if (created_) call->request.set_name(name_);
            if (walk_) {
                // A step is capped at one second: a 0.03 s gap walks 0.03 s, a 3 s gap walks 1 s,
                // and the rest is dropped because last_step_ moves to now.
                const auto now = Clock::now();
                *call->request.mutable_physic() =
                    walk_->Advance(std::min(Seconds(now - last_step_), 1.0));
                last_step_ = now;
                call->request.set_status_enum(proto::STATUS_ON_GROUND);
            }
        }
        if (ping) Ping();
        if (create) Create();
        if (!Opened()) {
            // No callback will come to release OnReadDone's hold; keeping it would hold back
            // OnDone and leave Stop waiting.
            RemoveHold();
            return;
        }
        stub_->async()->ReportInGame(&call->context, &call->request, &call->response,
                                     [this, call](const grpc::Status& status) {
                                         if (status.error_code() == grpc::StatusCode::NOT_FOUND) {
                                             // Dead and gone: a new life under the same name after
                                             // the next snapshot.
                                             std::lock_guard<std::mutex> lock(mutex_);
                                             created_ = false;
                                             walk_.reset();
                                         }
                                         // The loop goes on whatever the status. The read starts
                                         // while the hold is still in place, since without it the
                                         // stream could finish first. Closed comes last: after it
                                         // Stop may return and the player may be gone.
                                         StartRead(&snapshot_);
                                         RemoveHold();
                                         Closed();
                                     });
    }

    const std::string name_;
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<proto::VelorinService::Stub> stub_;
    std::unique_ptr<grpc::GenericStub> generic_;
    grpc::ClientContext stream_context_;
    grpc::ByteBuffer request_bytes_;
    // Refilled by each read; one read is outstanding at a time, so Locate sees a stable buffer.
    grpc::ByteBuffer snapshot_;

    mutable std::mutex mutex_;
    std::condition_variable done_changed_;
    std::mt19937_64 random_;
    proto::PlayerParameter parameter_;
    // This flag and creating_ each admit one call of their kind at a time: set before the call
    // starts, cleared by its callback.
    bool pinging_ = false;
    bool creating_ = false;
    bool created_ = false;
    std::optional<Walk> walk_;
    Clock::time_point last_step_;
    Counts counts_;
    int calls_ = 0;
    bool stopping_ = false;
    bool stream_done_ = false;
};

}  // namespace

// The player is returned idle: nothing is sent before Start.
std::unique_ptr<LoadPlayer> MakeServicePlayer(const PlayerSetup& setup) {
    return std::make_unique<ServicePlayer>(setup);
}

}  // namespace velorin::load
