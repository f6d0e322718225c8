/*
 * Answers health checks and feeds health watches from one atomic word that holds the serving bit
 * and a version. SetServing replaces the word and then wakes the registered watches, whose feeds
 * compare the version with the one they last sent. Attach registers a watch within the limits and
 * Detach takes it out again, while Close ends those registered and makes Attach refuse later ones.
 * The watch set, its counts and the closed state share one mutex.
 */
#include "server/transport/health_service.h"

#include <grpcpp/impl/codegen/proto_utils.h>

namespace velorin::server {

using grpc::health::v1::HealthCheckRequest;
using grpc::health::v1::HealthCheckResponse;

namespace {

// What a watch of a service the server does not know keeps of its name.
const std::string kUnknownService = "unknown service";

}  // namespace

HealthService::HealthService(std::string game_service, WatchLimits limits, CallerDirectory& callers,
                             UnaryMethod<HealthCheckRequest, HealthCheckResponse>::Refused refused)
    : game_service_(std::move(game_service)), limits_(limits), calls_(kCallsInFlightPerConnection) {
    // The handlers hold this, calls_ and callers by address, so all must outlive the calls.
    // Passing queue twice makes a call's arrival and its later operations complete on the same
    // queue.
    check_ = {[this](grpc::ServerContext* context, HealthCheckRequest* request,
                     decltype(check_)::Writer* writer, grpc::ServerCompletionQueue* queue,
                     void* tag) { RequestCheck(context, request, writer, queue, queue, tag); },
              [this](const Caller& caller, const HealthCheckRequest& request,
                     HealthCheckResponse& response) { return Answer(caller, request, response); },
              &calls_,
              std::move(refused),
              &callers,
              false};
    watch_ = {[this](grpc::ServerContext* context, grpc::ByteBuffer* request,
                     LatestStream::Writer* writer, grpc::ServerCompletionQueue* queue,
                     void* tag) { RequestWatch(context, request, writer, queue, queue, tag); },
              {},
              this,
              &callers,
              false};
}

void HealthService::Serve(const CallQueues& queues) {
    for (std::size_t i = 0; i < queues.Count(); ++i) {
        UnaryCall<HealthCheckRequest, HealthCheckResponse>::Await(check_, queues, queues.Queue(i));
        LatestStream::Await(watch_, queues, queues.Queue(i));
    }
}

// The lock makes the read and the write of state_ one step, and means a new watch is either in the
// set to be woken or attaches after the change. Wake runs under it, so it must not call Detach on
// this thread, which takes the same mutex.
void HealthService::SetServing(bool serving) {
    std::lock_guard<std::mutex> lock(watches_mutex_);
    const std::uint64_t state = state_;
    // An unchanged status keeps its version, so watches are not sent it twice.
    if ((state & 1) == static_cast<std::uint64_t>(serving)) {
        return;
    }
    // From the initial 2 (version 1, not serving), serving gives (1 + 1) << 1 | 1 = 5, version 2;
    // stopping again gives 6, version 3. Stored before the wake-ups, so a woken watch finds the
    // new state.
    state_ = ((state >> 1) + 1) << 1 | static_cast<std::uint64_t>(serving);
    for (const auto& [watch, owner] : watches_) {
        watch->Wake();
    }
}

// Attach tests closed_ under the same lock, so a watch is either ended here or refused there. The
// serving state is left as it is; checks go on being answered from it.
void HealthService::Close(const grpc::Status& status) {
    std::lock_guard<std::mutex> lock(watches_mutex_);
    closed_ = true;
    close_status_ = status;
    for (const auto& [watch, owner] : watches_) {
        watch->End(status);
    }
}

HealthCheckResponse::ServingStatus HealthService::StatusOf(const std::string& service,
                                                           std::uint64_t& version) const {
    // Loaded once, so that the bit and the version belong to the same change.
    const std::uint64_t state = state_;
    version = state >> 1;
    if (!service.empty() && service != game_service_) {
        return HealthCheckResponse::SERVICE_UNKNOWN;
    }
    return (state & 1) != 0 ? HealthCheckResponse::SERVING : HealthCheckResponse::NOT_SERVING;
}

grpc::Status HealthService::Answer(const Caller& /*caller*/, const HealthCheckRequest& request,
                                   HealthCheckResponse& response) {
    std::uint64_t version = 0;
    const auto status = StatusOf(request.service(), version);
    // A check of an unknown service fails as a call, whereas a watch is sent SERVICE_UNKNOWN as a
    // status.
    if (status == HealthCheckResponse::SERVICE_UNKNOWN) {
        return {grpc::StatusCode::NOT_FOUND, "unknown service"};
    }
    response.set_status(status);
    return grpc::Status::OK;
}

// One watch: the newest status of its service, whenever it changed.
class HealthService::WatchFeed final : public StreamFeed {
  public:
    WatchFeed(const HealthService& health, std::string service)
        : health_(health), service_(std::move(service)) {}

    std::optional<grpc::ByteBuffer> Newer() override {
        std::uint64_t version = 0;
        HealthCheckResponse response;
        response.set_status(health_.StatusOf(service_, version));
        // sequence_ starts at 0 and versions at 1, so the first call yields a status. Changes
        // between two calls merge: after versions 3 and 4, just the state at 4 is sent.
        if (version == sequence_) {
            return std::nullopt;
        }
        sequence_ = version;
        grpc::ByteBuffer bytes;
        bool own_buffer = false;
        grpc::SerializationTraits<HealthCheckResponse>::Serialize(response, &bytes, &own_buffer);
        return bytes;
    }
    std::optional<grpc::Status> Heard(const grpc::ByteBuffer& /*message*/) override {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "a watch hears nothing");
    }

  private:
    const HealthService& health_;
    const std::string service_;
    std::uint64_t sequence_ = 0;
};

StreamSource::Attached HealthService::Attach(LatestStream* stream, const Caller& caller,
                                             grpc::ByteBuffer* request) {
    HealthCheckRequest parsed;
    if (request == nullptr ||
        !grpc::SerializationTraits<HealthCheckRequest>::Deserialize(request, &parsed).ok()) {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "not a HealthCheckRequest");
    }
    // Held from the tests to the insertion, so watches attaching at the same time cannot pass a
    // limit together.
    std::lock_guard<std::mutex> lock(watches_mutex_);
    if (closed_) {
        return *close_status_;
    }
    const auto exhausted = [](const char* text) {
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, text);
    };
    if (watches_.size() >= limits_.most) {
        return exhausted("too many health watches");
    }
    // Looked up with find, so a refused watch leaves no empty entry. All limits are tested before
    // anything is counted, which leaves a refusal nothing to undo.
    if (const auto found = per_connection_.find(caller.id);
        found != per_connection_.end() && found->second >= limits_.per_connection) {
        return exhausted("too many health watches on this connection");
    }
    if (const auto found = per_address_.find(caller.address);
        found != per_address_.end() && found->second >= limits_.per_address) {
        return exhausted("too many health watches from this address");
    }
    ++per_connection_[caller.id];
    ++per_address_[caller.address];
    const std::string& service = parsed.service();
    watches_.emplace(stream, std::make_pair(caller.id, caller.address));
    // An unknown name is replaced by a short constant, so a client cannot make the server keep a
    // long one. The constant must differ from the game's service name, or StatusOf would take it
    // for known.
    return std::make_unique<WatchFeed>(
        *this, service.empty() || service == game_service_ ? service : kUnknownService);
}

void HealthService::Detach(LatestStream* stream) {
    std::lock_guard<std::mutex> lock(watches_mutex_);
    const auto found = watches_.find(stream);
    // A stream that was refused or is already detached is not in the set, so its counts are not
    // lowered twice.
    if (found == watches_.end()) {
        return;
    }
    const auto& [id, address] = found->second;
    // Attach adds both counts together with the watch, so both entries exist here. The watch
    // itself is erased last because id and address refer into it.
    if (const auto count = per_connection_.find(id); --count->second == 0) {
        per_connection_.erase(count);
    }
    if (const auto count = per_address_.find(address); --count->second == 0) {
        per_address_.erase(count);
    }
    watches_.erase(found);
}

}  // namespace velorin::server
