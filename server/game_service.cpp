#include "server/game_service.h"

#include <grpcpp/impl/codegen/proto_utils.h>

#include "server/snapshot_stream.h"

namespace velorin::server {

namespace {

grpc::ServerUnaryReactor* Answer(grpc::CallbackServerContext* context, const grpc::Status& status) {
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    reactor->Finish(status);
    return reactor;
}

}  // namespace

GameService::GameService(SharedWorld& world, SnapshotHub& hub, std::function<double()> clock)
    : world_(world),
      hub_(hub),
      clock_(std::move(clock)),
      player_parameter_(world.With([](GameWorld& w) { return w.GetPlayerParameter(); })) {}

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
    const std::string owner = context->peer();
    // The clock is read under the lock so that the world sees time in order.
    return Answer(context,
                  world_.With([&](GameWorld& w) { return w.Report(*request, owner, clock_()); }));
}

grpc::ServerUnaryReactor* GameService::CreateCharacter(grpc::CallbackServerContext* context,
                                                       const proto::CreateCharacterRequest* request,
                                                       proto::CreateCharacterResponse* response) {
    const std::string owner = context->peer();
    const grpc::Status status =
        world_.With([&](GameWorld& w) { return w.CreateCharacter(*request, owner, clock_()); });
    response->set_return_enum(status.ok() ? proto::RETURN_OK : proto::RETURN_REJECTED);
    return Answer(context, status);
}

grpc::ServerUnaryReactor* GameService::Ping(grpc::CallbackServerContext* context,
                                            const proto::PingRequest* request,
                                            proto::PingResponse* response) {
    // Clients count a zero answer as no answer.
    if (request->value() == 0) {
        return Answer(context,
                      {grpc::StatusCode::INVALID_ARGUMENT, "a ping carries a non-zero value"});
    }
    response->set_value(request->value());
    response->set_time(clock_());
    *response->mutable_player_parameter() = player_parameter_;
    return Answer(context, grpc::Status::OK);
}

}  // namespace velorin::server
