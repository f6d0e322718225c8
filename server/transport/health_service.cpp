#include "server/transport/health_service.h"

#include <grpcpp/impl/codegen/proto_utils.h>

namespace velorin::server {

using grpc::health::v1::HealthCheckRequest;
using grpc::health::v1::HealthCheckResponse;

HealthService::HealthService(std::string game_service,
                             UnaryMethod<HealthCheckRequest, HealthCheckResponse>::Refused refused)
    : game_service_(std::move(game_service)), calls_(kCallsInFlightPerConnection) {
    check_ = {
        [this](grpc::ServerContext* context, HealthCheckRequest* request,
               decltype(check_)::Writer* writer, grpc::ServerCompletionQueue* queue,
               void* tag) { RequestCheck(context, request, writer, queue, queue, tag); },
        [this](const std::string& connection, const HealthCheckRequest& request,
               HealthCheckResponse& response) { return Answer(connection, request, response); },
        &calls_, std::move(refused)};
    ask_watch_ = [this](grpc::ServerContext* context, grpc::ByteBuffer* request,
                        LatestStream::Writer* writer, grpc::ServerCompletionQueue* queue,
                        void* tag) { RequestWatch(context, request, writer, queue, queue, tag); };
}

void HealthService::Serve(const CallQueues& queues) {
    for (std::size_t i = 0; i < queues.Count(); ++i) {
        UnaryCall<HealthCheckRequest, HealthCheckResponse>::Await(check_, queues, queues.Queue(i));
        LatestStream::Await(*this, ask_watch_, queues, queues.Queue(i));
    }
}

void HealthService::SetServing(bool serving) {
    std::lock_guard<std::mutex> lock(watches_mutex_);
    const std::uint64_t state = state_;
    if ((state & 1) == static_cast<std::uint64_t>(serving)) {
        return;
    }
    state_ = ((state >> 1) + 1) << 1 | static_cast<std::uint64_t>(serving);
    for (LatestStream* watch : watches_) {
        watch->Wake();
    }
}

void HealthService::Close(const grpc::Status& status) {
    std::lock_guard<std::mutex> lock(watches_mutex_);
    closed_ = true;
    close_status_ = status;
    for (LatestStream* watch : watches_) {
        watch->End(status);
    }
}

HealthCheckResponse::ServingStatus HealthService::StatusOf(const std::string& service,
                                                           std::uint64_t& version) const {
    const std::uint64_t state = state_;
    version = state >> 1;
    if (!service.empty() && service != game_service_) {
        return HealthCheckResponse::SERVICE_UNKNOWN;
    }
    return (state & 1) != 0 ? HealthCheckResponse::SERVING : HealthCheckResponse::NOT_SERVING;
}

grpc::Status HealthService::Answer(const std::string& /*connection*/,
                                   const HealthCheckRequest& request,
                                   HealthCheckResponse& response) {
    std::uint64_t version = 0;
    const auto status = StatusOf(request.service(), version);
    if (status == HealthCheckResponse::SERVICE_UNKNOWN) {
        return {grpc::StatusCode::NOT_FOUND, "unknown service"};
    }
    response.set_status(status);
    return grpc::Status::OK;
}

std::optional<grpc::Status> HealthService::Attach(LatestStream* stream,
                                                  const std::string& /*connection*/,
                                                  grpc::ByteBuffer& request, std::string& key) {
    HealthCheckRequest parsed;
    if (!grpc::SerializationTraits<HealthCheckRequest>::Deserialize(&request, &parsed).ok()) {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "not a HealthCheckRequest");
    }
    std::lock_guard<std::mutex> lock(watches_mutex_);
    if (closed_) {
        return close_status_;
    }
    key = parsed.service();
    watches_.insert(stream);
    return std::nullopt;
}

void HealthService::Detach(LatestStream* stream) {
    std::lock_guard<std::mutex> lock(watches_mutex_);
    watches_.erase(stream);
}

std::optional<grpc::ByteBuffer> HealthService::Newer(const std::string& key,
                                                     std::uint64_t& sequence) const {
    std::uint64_t version = 0;
    HealthCheckResponse response;
    response.set_status(StatusOf(key, version));
    if (version == sequence) {
        return std::nullopt;
    }
    sequence = version;
    grpc::ByteBuffer bytes;
    bool own_buffer = false;
    grpc::SerializationTraits<HealthCheckResponse>::Serialize(response, &bytes, &own_buffer);
    return bytes;
}

}  // namespace velorin::server
