#pragma once

#include <functional>
#include <string>

#include "proto/velorin_service.grpc.pb.h"
#include "server/connection_calls.h"
#include "server/shared_world.h"
#include "server/snapshot_hub.h"

namespace velorin::server {

// Update sends the hub's shared bytes as they are, so it is a raw method; the
// unary calls use the typed messages. Every method runs on gRPC's callback
// threads, so no thread waits for a slow client.
using GameServiceBase = proto::VelorinService::WithRawCallbackMethod_Update<
    proto::VelorinService::WithCallbackMethod_ReportInGame<
        proto::VelorinService::WithCallbackMethod_CreateCharacter<
            proto::VelorinService::WithCallbackMethod_Ping<proto::VelorinService::Service>>>>;

// proto.VelorinService over the shared world. A caller is known by its
// connection (the gRPC peer): only the connection that made a character may
// report it, and one connection that has more calls in flight than a player
// needs is cut off.
class GameService final : public GameServiceBase {
  public:
    // Cuts off a connection, known by its gRPC peer.
    using CutOff = std::function<void(const std::string&)>;

    // clock gives the server time in seconds; cut_off is called for a connection
    // that has more unary calls in flight than any player needs (a client that
    // never reads its answers).
    GameService(SharedWorld& world, SnapshotHub& hub, std::function<double()> clock,
                CutOff cut_off = {});

    // The synchronous forms stay declared in the bases; gRPC never calls them.
    using GameServiceBase::CreateCharacter;
    using GameServiceBase::Ping;
    using GameServiceBase::ReportInGame;
    using GameServiceBase::Update;

    grpc::ServerWriteReactor<grpc::ByteBuffer>* Update(grpc::CallbackServerContext* context,
                                                       const grpc::ByteBuffer* request) override;
    grpc::ServerUnaryReactor* ReportInGame(grpc::CallbackServerContext* context,
                                           const proto::ReportInGameRequest* request,
                                           proto::ReportInGameResponse* response) override;
    grpc::ServerUnaryReactor* CreateCharacter(grpc::CallbackServerContext* context,
                                              const proto::CreateCharacterRequest* request,
                                              proto::CreateCharacterResponse* response) override;
    grpc::ServerUnaryReactor* Ping(grpc::CallbackServerContext* context,
                                   const proto::PingRequest* request,
                                   proto::PingResponse* response) override;

  private:
    SharedWorld& world_;
    SnapshotHub& hub_;
    std::function<double()> clock_;
    const proto::PlayerParameter player_parameter_;
    ConnectionCalls calls_;
    CutOff cut_off_;
};

}  // namespace velorin::server
