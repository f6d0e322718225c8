#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "server/transport/call_queues.h"
#include "server/transport/caller.h"
#include "server/transport/connection_calls.h"
#include "server/transport/health.grpc.pb.h"
#include "server/transport/latest_stream.h"
#include "server/transport/unary_call.h"

namespace velorin::server {

// Watch sends its answers as bytes through a LatestStream, so it is a raw
// method.
using HealthServiceBase = grpc::health::v1::Health::WithRawMethod_Watch<
    grpc::health::v1::Health::WithAsyncMethod_Check<grpc::health::v1::Health::Service>>;

// The watches the health service keeps open at most: in all, of one
// connection and of one address. Each holds its stream and no more than one
// word of its request (the name of a known service, or that it is unknown).
struct WatchLimits {
    std::size_t most = 256;
    std::size_t per_connection = 2;
    std::size_t per_address = 4;
};

// The standard health service (grpc.health.v1.Health) for the whole server
// ("") and the game's service, served on the server's own call queues like
// the game: gRPC's own serves on threads of its own, which then poll the
// players' connections too and hand every call over to ours.
class HealthService final : public HealthServiceBase, public StreamSource {
  public:
    // Not serving until told; callers tells who makes each call; refused is
    // called for a connection with more checks in flight than it may have.
    HealthService(std::string game_service, WatchLimits limits, CallerDirectory& callers,
                  UnaryMethod<grpc::health::v1::HealthCheckRequest,
                              grpc::health::v1::HealthCheckResponse>::Refused refused);

    // Waits for calls of both methods on every queue, once the server runs.
    void Serve(const CallQueues& queues);
    // Tells every check and watch from now on.
    void SetServing(bool serving);
    // Ends every watch with status and refuses new ones.
    void Close(const grpc::Status& status);

    // Past a bound a watch is refused with RESOURCE_EXHAUSTED.
    Attached Attach(LatestStream* stream, const Caller& caller, grpc::ByteBuffer* request) override;
    void Detach(LatestStream* stream) override;

  private:
    class WatchFeed;

    grpc::Status Answer(const Caller& caller, const grpc::health::v1::HealthCheckRequest& request,
                        grpc::health::v1::HealthCheckResponse& response);
    // The service's status and the version it has.
    grpc::health::v1::HealthCheckResponse::ServingStatus StatusOf(const std::string& service,
                                                                  std::uint64_t& version) const;

    const std::string game_service_;
    const WatchLimits limits_;
    ConnectionCalls calls_;
    UnaryMethod<grpc::health::v1::HealthCheckRequest, grpc::health::v1::HealthCheckResponse> check_;
    StreamMethod watch_;
    // Whether the server serves (the lowest bit) and how many changes it has
    // seen (the rest), so that a watch knows when it has sent the newest; its
    // own word, since watches read it under their locks while SetServing holds
    // the watch set's.
    std::atomic<std::uint64_t> state_{2};
    // Locks: the watch set, then a watch's own lock.
    std::mutex watches_mutex_;
    // Each watch with its connection and address, and how many each has.
    std::map<LatestStream*, std::pair<std::uint64_t, std::string>> watches_;
    std::map<std::uint64_t, std::size_t> per_connection_;
    std::map<std::string, std::size_t, std::less<>> per_address_;
    bool closed_ = false;
    std::optional<grpc::Status> close_status_;
};

}  // namespace velorin::server
