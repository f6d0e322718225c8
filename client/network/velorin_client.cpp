#include "client/network/velorin_client.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/core.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "client/network/report_pump.h"
#include "engine/file.h"
#include "engine/logger.h"
#include "play_stream/frame_decoder.h"
#include "rules/vector_math.h"

namespace velorin {

namespace {

constexpr char kRootCertificateFile[] = "asset/txt/cert.pem";
constexpr char kRootCertificateVariable[] = "GRPC_DEFAULT_SSL_ROOTS_FILE_PATH";

std::shared_ptr<grpc::ChannelCredentials> MakeCredentials(bool ssl) {
    if (!ssl) {
        return grpc::InsecureChannelCredentials();
    }
    grpc::SslCredentialsOptions options;
    // With the variable set, the empty roots make gRPC read the file it names.
    if (std::getenv(kRootCertificateVariable) == nullptr) {
        const auto path = vessa::file::FindFile(kRootCertificateFile);
        std::ifstream file(path);
        if (!file) {
            throw std::runtime_error(fmt::format("Couldn't open file: {}", path.string()));
        }
        options.pem_root_certs.assign(std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>());
    }
    return grpc::SslCredentials(options);
}

// A repaired direction must not turn into NaN itself when the server's vector is
// zero (a body at rest), or the repair would repeat with every snapshot.
proto::Vector3 NormalizeOrZero(const proto::Vector3& v) {
    return Length(v) == 0.0 ? proto::Vector3{} : Normalize(v);
}

// Last element count logged, shared by all clients of the process.
std::atomic<int> g_logged_element_count{0};

}  // namespace

// One call of the client, from its start to the return of the operation that
// makes it: owns the call's context and registers it, so that destruction can
// cancel the call, and destruction waits until every call has left the client.
// A call started after destruction began is cancelled at once.
class VelorinClient::OpenCall {
  public:
    explicit OpenCall(VelorinClient& client)
        : client_(client), context_(std::make_unique<grpc::ClientContext>()) {
        std::lock_guard<std::mutex> lock(client_.call_mutex_);
        if (client_.closing_) {
            context_->TryCancel();
        }
        client_.open_calls_.insert(context_.get());
    }
    ~OpenCall() {
        std::lock_guard<std::mutex> lock(client_.call_mutex_);
        client_.open_calls_.erase(context_.get());
        // Gone before the client may go on: the context holds a reference to
        // the channel, and the channel goes with the client that made it, not
        // later on this thread.
        context_.reset();
        if (client_.open_calls_.empty()) {
            client_.calls_ended_.notify_all();
        }
    }
    OpenCall(const OpenCall&) = delete;
    OpenCall& operator=(const OpenCall&) = delete;

    grpc::ClientContext* Context() { return context_.get(); }

  private:
    VelorinClient& client_;
    std::unique_ptr<grpc::ClientContext> context_;
};

VelorinClient::VelorinClient(const std::string& server, const proto::ClientParameter& parameter)
    : parameter_(parameter),
      server_address_(server.empty() ? parameter.server_name() : server),
      logger_(&vessa::Logger::GetInstance()),
      detached_gate_(std::make_shared<DetachedGate>()) {
    detached_gate_->client = this;
    // A connection of its own, even beside other clients of the process (bots):
    // gRPC would otherwise share one connection between channels to the same
    // server, and the server counts characters and streams by connection.
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    auto channel = grpc::CreateCustomChannel(
        server_address_, MakeCredentials(parameter_.is_ssl_enable()), arguments);
    stub_ = proto::VelorinService::NewStub(channel);
    play_stub_ = proto::VelorinPlay::NewStub(channel);
    update_task_ = std::async(std::launch::async, [this] { UpdateLoop(); });
}

std::unique_ptr<VelorinClient> VelorinClient::Reconnect() const {
    return std::make_unique<VelorinClient>(server_address_, parameter_);
}

VelorinClient::~VelorinClient() {
    end_ = true;
    {
        std::lock_guard<std::mutex> lock(call_mutex_);
        closing_ = true;
        for (grpc::ClientContext* context : open_calls_) {
            context->TryCancel();
        }
    }
    {
        // A character's creation waiting for the server's answer stops waiting.
        std::lock_guard<std::mutex> lock(client_mutex_);
        client_changed_.notify_all();
    }
    {
        // A detached ping or creation under way was cancelled above; one that
        // has not reached the client yet fails at once from now on.
        std::unique_lock<std::shared_mutex> lock(detached_gate_->mutex);
        detached_gate_->client = nullptr;
    }
    if (update_task_.valid()) {
        update_task_.wait();
    }
    // Calls of other threads (the ping dialog's task) still use the members
    // until they return, cancelled or not.
    std::unique_lock<std::mutex> lock(call_mutex_);
    calls_ended_.wait(lock, [this] { return open_calls_.empty(); });
}

bool VelorinClient::IsConnected() const {
    return !end_;
}

double VelorinClient::GetServerTime() const {
    return server_time_;
}

WorldSimulator& VelorinClient::GetWorld() {
    return world_;
}

std::string VelorinClient::GetCharacterName() const {
    std::lock_guard<std::mutex> lock(client_mutex_);
    return character_name_;
}

std::vector<proto::ColorParameter> VelorinClient::GetColorParameters() const {
    const auto colors = world_.GetPlayerParameter().color_parameters();
    return {colors.begin(), colors.end()};
}

std::int32_t VelorinClient::Ping(std::int32_t value) {
    OpenCall call(*this);
    proto::PingRequest request;
    request.set_value(value);
    proto::PingResponse response;
    const grpc::Status status = stub_->Ping(call.Context(), request, &response);
    if (!status.ok()) {
        logger_->GetLogger()->warn("Ping failed: {}", status.error_message());
        return 0;
    }
    // A zero answer counts as a failure: its rules and time are not the game's.
    if (response.value() == 0) {
        logger_->GetLogger()->warn("Ping failed: {}", "the server answered 0");
        return 0;
    }
    logger_->GetLogger()->info("Ping response server time: {}", response.time());
    world_.SetPlayerParameter(response.player_parameter());
    server_time_ = response.time();
    return response.value();
}

std::function<std::int32_t()> VelorinClient::DetachedPing(std::int32_t value) {
    return [gate = detached_gate_, value] {
        std::shared_lock<std::shared_mutex> lock(gate->mutex);
        return gate->client != nullptr ? gate->client->Ping(value) : 0;
    };
}

bool VelorinClient::CreateCharacter(const std::string& name, const proto::Vector3& color,
                                    grpc::StatusCode* code) {
    const grpc::Status status = Create(name, color);
    if (code != nullptr) *code = status.error_code();
    return status.ok();
}

grpc::Status VelorinClient::Create(const std::string& name, const proto::Vector3& color) {
    proto::CreateCharacterRequest request;
    request.set_name(name);
    *request.mutable_color() = color;
    const auto deadline = std::chrono::steady_clock::now() + kCallDeadline;
    {
        std::unique_lock<std::mutex> lock(client_mutex_);
        world_.Clear();
        character_name_.clear();
        // The first answer of the server tells which protocol it speaks.
        client_changed_.wait_until(lock, deadline,
                                   [this] { return protocol_ != Protocol::kDeciding || end_; });
        if (protocol_ != Protocol::kVelorinService) {
            // A client that is going counts as one whose stream has ended.
            const Protocol protocol = end_ ? Protocol::kEnded : protocol_;
            lock.unlock();
            if (protocol == Protocol::kPlayStream) {
                return CreateOnPlayStream(request, deadline);
            }
            const grpc::Status failure =
                protocol == Protocol::kEnded
                    ? grpc::Status(grpc::StatusCode::UNAVAILABLE, "the play stream ended")
                    : grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "Deadline Exceeded");
            logger_->GetLogger()->warn("Create character failed: {}", failure.error_message());
            return failure;
        }
    }
    OpenCall call(*this);
    call.Context()->set_deadline(std::chrono::system_clock::now() + kCallDeadline);
    proto::CreateCharacterResponse response;
    const grpc::Status status = stub_->CreateCharacter(call.Context(), request, &response);
    if (!status.ok()) {
        logger_->GetLogger()->warn("Create character failed: {}", status.error_message());
        return status;
    }
    {
        std::lock_guard<std::mutex> lock(client_mutex_);
        character_name_ = name;
        awaiting_first_copy_ = true;
    }
    logger_->GetLogger()->info("Create character: {}", name);
    return status;
}

std::function<grpc::Status(const std::string&, const proto::Vector3&)>
VelorinClient::DetachedCreate() {
    return [gate = detached_gate_](const std::string& name, const proto::Vector3& color) {
        std::shared_lock<std::shared_mutex> lock(gate->mutex);
        return gate->client != nullptr
                   ? gate->client->Create(name, color)
                   : grpc::Status(grpc::StatusCode::UNAVAILABLE, "the client is closing");
    };
}

grpc::Status VelorinClient::CreateOnPlayStream(const proto::CreateCharacterRequest& request,
                                               std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(client_mutex_);
    pending_create_ = request;
    pending_create_sent_ = false;
    create_answer_.reset();
    lock.unlock();
    {
        // Up at once, not with the next frame's report: a frame answers it.
        // Whoever claims the request under the client lock sends it, once.
        std::lock_guard<std::mutex> writing(play_write_mutex_);
        bool claimed = false;
        {
            std::lock_guard<std::mutex> client(client_mutex_);
            claimed = play_stream_ != nullptr && !pending_create_sent_;
            pending_create_sent_ = pending_create_sent_ || claimed;
        }
        if (claimed) {
            proto::PlayUp up;
            *up.mutable_create() = request;
            play_stream_->Write(up);
        }
    }
    lock.lock();
    const bool answered = client_changed_.wait_until(lock, deadline, [this] {
        return create_answer_.has_value() || protocol_ == Protocol::kEnded || end_;
    });
    pending_create_.reset();
    if (!answered || !create_answer_) {
        const grpc::Status failure =
            answered ? grpc::Status(grpc::StatusCode::UNAVAILABLE, "the play stream ended")
                     : grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "Deadline Exceeded");
        logger_->GetLogger()->warn("Create character failed: {}", failure.error_message());
        return failure;
    }
    const proto::Created answer = *create_answer_;
    create_answer_.reset();
    lock.unlock();
    if (answer.code() != grpc::StatusCode::OK) {
        logger_->GetLogger()->warn("Create character failed: {}", answer.message());
        return {static_cast<grpc::StatusCode>(answer.code()), answer.message()};
    }
    logger_->GetLogger()->info("Create character: {}", answer.name());
    return grpc::Status::OK;
}

proto::ReportInGameRequest VelorinClient::TakeReport() {
    const proto::Character own = world_.GetCharacter(character_name_);
    if (awaiting_first_copy_) {
        // No copy of the new character yet (its first snapshot is on the way):
        // a report would put it at the world's centre, which the server refuses
        // and corrects. A pending hit waits for a report that has it.
        return {};
    }
    report_request_.set_name(character_name_);
    *report_request_.mutable_physic() = own.physic();
    report_request_.set_status_enum(
        own.status_enum() == proto::STATUS_LOADING ? proto::STATUS_JUMPING : own.status_enum());
    *report_request_.mutable_special_effect_boost() = own.special_effect_boost();
    proto::ReportInGameRequest request = report_request_;
    // Sent once, whatever the answer; a hit set during the call goes with the
    // next report.
    report_request_.set_potential_hit("");
    return request;
}

void VelorinClient::ReportInGame() {
    {
        std::lock_guard<std::mutex> lock(client_mutex_);
        if (protocol_ == Protocol::kPlayStream) {
            return;  // every frame's report carries it
        }
    }
    OpenCall call(*this);
    proto::ReportInGameRequest request;
    {
        // The request is taken under the lock, but the call is made without it:
        // a server that never answers must not hold the play state's frame,
        // which asks for the character's name and sets hits every frame.
        std::lock_guard<std::mutex> lock(client_mutex_);
        request = TakeReport();
    }
    proto::ReportInGameResponse response;
    call.Context()->set_deadline(std::chrono::system_clock::now() + kCallDeadline);
    const grpc::Status status = stub_->ReportInGame(call.Context(), request, &response);
    if (!status.ok()) {
        logger_->GetLogger()->warn("ReportInGame failed: {}.", status.error_message());
    }
}

bool VelorinClient::OnPlayStream() const {
    std::lock_guard<std::mutex> lock(client_mutex_);
    return protocol_ == Protocol::kPlayStream;
}

void VelorinClient::SetSnapshotObserver(
    std::function<void(const proto::UpdateResponse&)> observer) {
    std::lock_guard<std::mutex> lock(client_mutex_);
    snapshot_observer_ = std::move(observer);
}

void VelorinClient::SetProtocol(Protocol protocol) {
    {
        std::lock_guard<std::mutex> lock(client_mutex_);
        protocol_ = protocol;
    }
    client_changed_.notify_all();
}

void VelorinClient::SetPotentialHit(const std::string& name) {
    std::lock_guard<std::mutex> lock(client_mutex_);
    report_request_.set_potential_hit(name);
}

void VelorinClient::ForgetCharacter(const std::string& name) {
    std::lock_guard<std::mutex> lock(client_mutex_);
    seen_characters_.erase(name);
}

void VelorinClient::UpdateLoop() {
    if (!parameter_.velorin_service_only() && PlayStreamLoop()) {
        SetProtocol(Protocol::kEnded);
        return;
    }
    // VelorinService's calls may still be answered when its stream has ended.
    VelorinServiceLoop();
}

bool VelorinClient::PlayStreamLoop() {
    OpenCall call(*this);
    const auto stream = play_stub_->Play(call.Context());
    {
        std::lock_guard<std::mutex> writing(play_write_mutex_);
        play_stream_ = stream.get();
    }
    // No write after the stream is finished.
    const auto finish = [&] {
        {
            std::lock_guard<std::mutex> writing(play_write_mutex_);
            play_stream_ = nullptr;
        }
        return stream->Finish();
    };
    proto::PlayDown frame;
    proto::UpdateResponse snapshot;
    play::FrameDecoder decoder;
    std::function<void(const proto::UpdateResponse&)> observer;
    bool first = true;
    while (true) {
        if (!stream->Read(&frame)) {
            const grpc::Status status = finish();
            if (first && status.error_code() == grpc::StatusCode::UNIMPLEMENTED) {
                logger_->GetLogger()->info("The server has no play stream: {}",
                                           status.error_message());
                return false;
            }
            end_ = true;
            if (!status.ok()) {
                logger_->GetLogger()->warn("Play stream failed: {}", status.error_message());
            }
            return true;
        }
        if (first) {
            logger_->GetLogger()->info("Playing on the play stream");
            SetProtocol(Protocol::kPlayStream);
            first = false;
        }
        if (const auto broken = decoder.Apply(frame)) {
            logger_->GetLogger()->error("Play stream failed: the server's frame {}", *broken);
            end_ = true;
            call.Context()->TryCancel();
            finish();
            return true;
        }
        decoder.Fill(snapshot);
        proto::PlayUp up;
        up.set_applied_frame(decoder.LastFrame());
        {
            std::lock_guard<std::mutex> lock(client_mutex_);
            if (frame.has_created() && pending_create_ &&
                frame.created().name() == pending_create_->name()) {
                create_answer_ = frame.created();
                pending_create_.reset();
                if (frame.created().code() == grpc::StatusCode::OK) {
                    character_name_ = frame.created().name();
                    awaiting_first_copy_ = true;
                }
            }
            observer = snapshot_observer_;
        }
        client_changed_.notify_all();
        if (observer) {
            observer(snapshot);
        }
        IngestSnapshot(snapshot);
        {
            std::lock_guard<std::mutex> lock(client_mutex_);
            if (pending_create_ && !pending_create_sent_) {
                *up.mutable_create() = *pending_create_;
                pending_create_sent_ = true;
            }
            *up.mutable_report() = TakeReport();
        }
        {
            // A failed write means the stream is over: the next read says how.
            std::lock_guard<std::mutex> writing(play_write_mutex_);
            stream->Write(up);
        }
        if (end_) {
            logger_->GetLogger()->warn("Force exiting...");
            call.Context()->TryCancel();
            finish();
            return true;
        }
    }
}

void VelorinClient::VelorinServiceLoop() {
    SetProtocol(Protocol::kVelorinService);
    OpenCall call(*this);
    proto::UpdateRequest request;
    request.set_name(server_address_);
    const auto reader = stub_->Update(call.Context(), request);
    proto::UpdateResponse response;
    // Each snapshot wants a report, one at a time, on a thread of its own.
    // Set once the stream has ended by itself: a report still under way then
    // is not one that destruction cut short.
    std::atomic<bool> stream_ended{false};
    ReportPump reports([this, &stream_ended] {
        ReportInGame();
        bool closing = false;
        {
            std::lock_guard<std::mutex> lock(call_mutex_);
            closing = closing_;
        }
        if (closing && !stream_ended) {
            // Destruction cut the report short.
            logger_->GetLogger()->warn("Force exiting...");
        }
    });
    while (true) {
        if (!reader->Read(&response)) {
            {
                std::lock_guard<std::mutex> lock(call_mutex_);
                stream_ended = !closing_;
            }
            end_ = true;
            const grpc::Status status = reader->Finish();
            if (!status.ok()) {
                logger_->GetLogger()->warn("Update stream failed: {}", status.error_message());
            }
            return;
        }
        std::function<void(const proto::UpdateResponse&)> observer;
        {
            std::lock_guard<std::mutex> lock(client_mutex_);
            observer = snapshot_observer_;
        }
        if (observer) {
            observer(response);
        }
        IngestSnapshot(response);
        reports.Want();
        if (end_) {
            logger_->GetLogger()->warn("Force exiting...");
            call.Context()->TryCancel();
            reader->Finish();
            return;
        }
    }
}

void VelorinClient::IngestSnapshot(proto::UpdateResponse& response) {
    {
        std::lock_guard<std::mutex> lock(client_mutex_);
        world_.SetOwnName(character_name_);
        for (proto::Character& character : *response.mutable_characters()) {
            if (character.name() == character_name_) {
                awaiting_first_copy_ = false;
            }
            // A character seen for the first time is kept as the server sent it.
            if (!seen_characters_.try_emplace(character.name(), character).second) {
                MergeOwnCharacter(character);
            }
        }
    }
    const int element_count = response.elements_size();
    if (g_logged_element_count.exchange(element_count) != element_count) {
        logger_->GetLogger()->warn("Update response elements size: {}", element_count);
    }
    // Swapped, not copied: a copy of every element and character cost as much
    // as parsing the snapshot.
    world_.SwapSnapshot(*response.mutable_elements(), *response.mutable_characters(),
                        response.time());
    world_.SetPlayerRank(response.player_rank());
    server_time_ = response.time();
}

VelorinClient::Corrections VelorinClient::GetCorrections() const {
    std::lock_guard<std::mutex> lock(client_mutex_);
    return corrections_;
}

void VelorinClient::MergeOwnCharacter(proto::Character& incoming) {
    const std::string name = incoming.name();
    if (name != character_name_) {
        return;
    }
    if (incoming.status_enum() == proto::STATUS_LOADING) {
        // The server's copy is taken; where it is drawn glides there.
        const double distance = world_.CorrectOwn(incoming.physic().position());
        ++corrections_.count;
        corrections_.total_distance += distance;
        corrections_.largest_distance = std::max(corrections_.largest_distance, distance);
        return;
    }
    proto::Character local = world_.GetCharacter(name);
    if (local.name() != name) {
        // Nothing local to keep (the world was emptied by a new CreateCharacter).
        return;
    }
    const auto& log = logger_->GetLogger();
    proto::Physic& physic = *local.mutable_physic();
    if (HasNaN(physic.position())) {
        log->error("Character [{}].position() is not a number.", name);
        *physic.mutable_position() = incoming.physic().position();
    }
    if (HasNaN(physic.position_dt())) {
        log->error("Character [{}].position_dt() is not a number.", name);
        *physic.mutable_position_dt() = NormalizeOrZero(incoming.physic().position_dt());
    }
    if (HasNaN(local.normal())) {
        log->error("Character [{}].normal() is not a number.", name);
        *local.mutable_normal() = NormalizeOrZero(incoming.normal());
    }
    if (HasNaN(local.g_force())) {
        log->error("Character [{}].g_force() is not a number.", name);
        *local.mutable_g_force() = incoming.g_force();
    }
    physic.set_mass(incoming.physic().mass());
    physic.set_radius(incoming.physic().radius());
    *local.mutable_special_effect_boost() = incoming.special_effect_boost();
    incoming.Swap(&local);
}

}  // namespace velorin
