#include "server/game_service.h"

#include <grpcpp/impl/codegen/proto_utils.h>

#include "server/snapshot_stream.h"

namespace velorin::server {

namespace {

// Unary calls one connection may have in flight: a player has one or two (and
// gRPC clients keep to the 100 streams a connection may have, which leaves room
// for the update streams).
constexpr std::size_t kCallsInFlightPerConnection = 64;

grpc::ServerUnaryReactor* Answer(grpc::ServerUnaryReactor* reactor, const grpc::Status& status) {
    reactor->Finish(status);
    return reactor;
}

grpc::ServerUnaryReactor* Refuse(grpc::CallbackServerContext* context) {
    // Not counted: answered at once, with no message to wait for the client.
    return Answer(context->DefaultReactor(), {grpc::StatusCode::RESOURCE_EXHAUSTED,
                                              "too many calls in flight on this connection"});
}

}  // namespace

GameService::GameService(SharedWorld& world, SnapshotHub& hub, std::function<double()> clock,
                         CutOff cut_off)
    : world_(world),
      hub_(hub),
      clock_(std::move(clock)),
      player_parameter_(world.With([](GameWorld& w) { return w.GetPlayerParameter(); })),
      calls_(kCallsInFlightPerConnection),
      cut_off_(std::move(cut_off)) {}

grpc::ServerWriteReactor<grpc::ByteBuffer>* GameService::Update(
    grpc::CallbackServerContext* context, const grpc::ByteBuffer* request) {
    auto* stream = new SnapshotStream(hub_, context->peer());
    // The request's name (the address the client dialled) is not used, but it
    // must be an UpdateRequest.
    grpc::ByteBuffer bytes = *request;
    proto::UpdateRequest parsed;
    if (!grpc::SerializationTraits<proto::UpdateRequest>::Deserialize(&bytes, &parsed).ok()) {
        stream->End({grpc::StatusCode::INVALID_ARGUMENT, "not an UpdateRequest"});
        return stream;
    }
    stream->Start();
    return stream;
}

grpc::ServerUnaryReactor* GameService::ReportInGame(grpc::CallbackServerContext* context,
                                                    const proto::ReportInGameRequest* request,
                                                    proto::ReportInGameResponse* /*response*/) {
    grpc::ServerUnaryReactor* reactor = calls_.Start(context->peer());
    if (reactor == nullptr) {
        if (cut_off_) {
            cut_off_(context->peer());
        }
        return Refuse(context);
    }
    const std::string owner = context->peer();
    // The clock is read under the lock so that the world sees time in order.
    return Answer(reactor,
                  world_.With([&](GameWorld& w) { return w.Report(*request, owner, clock_()); }));
}

grpc::ServerUnaryReactor* GameService::CreateCharacter(grpc::CallbackServerContext* context,
                                                       const proto::CreateCharacterRequest* request,
                                                       proto::CreateCharacterResponse* response) {
    grpc::ServerUnaryReactor* reactor = calls_.Start(context->peer());
    if (reactor == nullptr) {
        if (cut_off_) {
            cut_off_(context->peer());
        }
        return Refuse(context);
    }
    const std::string owner = context->peer();
    const grpc::Status status =
        world_.With([&](GameWorld& w) { return w.CreateCharacter(*request, owner, clock_()); });
    response->set_return_enum(status.ok() ? proto::RETURN_OK : proto::RETURN_REJECTED);
    return Answer(reactor, status);
}

grpc::ServerUnaryReactor* GameService::Ping(grpc::CallbackServerContext* context,
                                            const proto::PingRequest* request,
                                            proto::PingResponse* response) {
    grpc::ServerUnaryReactor* reactor = calls_.Start(context->peer());
    if (reactor == nullptr) {
        if (cut_off_) {
            cut_off_(context->peer());
        }
        return Refuse(context);
    }
    // Clients count a zero answer as no answer.
    if (request->value() == 0) {
        return Answer(reactor,
                      {grpc::StatusCode::INVALID_ARGUMENT, "a ping carries a non-zero value"});
    }
    response->set_value(request->value());
    response->set_time(clock_());
    *response->mutable_player_parameter() = player_parameter_;
    return Answer(reactor, grpc::Status::OK);
}

}  // namespace velorin::server
