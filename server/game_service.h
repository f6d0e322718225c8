#pragma once

#include <functional>
#include <string>

#include "proto/velorin_service.grpc.pb.h"
#include "server/snapshot_hub.h"
#include "server/transport/call_queues.h"
#include "server/transport/connection_calls.h"
#include "server/transport/latest_stream.h"
#include "server/transport/traffic.h"
#include "server/transport/unary_call.h"
#include "server/world/shared_world.h"

namespace velorin::server {

// Update sends the hub's shared bytes as they are, so it is a raw method; the
// unary calls use the typed messages. All are served asynchronously on the
// server's own call queues, so no thread waits for a slow client.
using GameServiceBase =
    proto::VelorinService::WithRawMethod_Update<proto::VelorinService::WithAsyncMethod_ReportInGame<
        proto::VelorinService::WithAsyncMethod_CreateCharacter<
            proto::VelorinService::WithAsyncMethod_Ping<proto::VelorinService::Service>>>>;

// proto.VelorinService over the shared world. A caller is known by its
// connection (Caller, from callers): only the connection that made a character
// may report it, and one connection that has more calls in flight than a
// player needs is cut off.
class GameService final : public GameServiceBase {
  public:
    // Cuts off a caller's connection.
    using CutOff = std::function<void(const Caller&)>;

    // clock gives the server time in seconds; cut_off is called for a connection
    // that has more unary calls in flight than any player needs (a client that
    // never reads its answers).
    GameService(SharedWorld& world, SnapshotHub& hub, CallerDirectory& callers,
                std::function<double()> clock, CutOff cut_off = {});

    // Waits for calls of every method on every queue, once the server runs.
    void Serve(const CallQueues& queues);
    // Its update streams and what they and the answers to its calls sent.
    const Traffic& GetTraffic() const { return traffic_; }

  private:
    grpc::Status Report(const Caller& caller, const proto::ReportInGameRequest& request,
                        proto::ReportInGameResponse& response);
    grpc::Status Create(const Caller& caller, const proto::CreateCharacterRequest& request,
                        proto::CreateCharacterResponse& response);
    grpc::Status AnswerPing(const Caller& caller, const proto::PingRequest& request,
                            proto::PingResponse& response);

    SharedWorld& world_;
    SnapshotHub& hub_;
    std::function<double()> clock_;
    const proto::PlayerParameter player_parameter_;
    ConnectionCalls calls_;
    CutOff cut_off_;
    Traffic traffic_;
    StreamMethod update_;
    UnaryMethod<proto::ReportInGameRequest, proto::ReportInGameResponse> report_;
    UnaryMethod<proto::CreateCharacterRequest, proto::CreateCharacterResponse> create_;
    UnaryMethod<proto::PingRequest, proto::PingResponse> ping_;
};

}  // namespace velorin::server
