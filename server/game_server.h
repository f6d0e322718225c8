#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <spdlog/logger.h>

#include "server/game_service.h"
#include "server/logs/queued_log_sink.h"
#include "server/metrics/metrics_endpoint.h"
#include "server/metrics/server_counts.h"
#include "server/metrics/tick_durations.h"
#include "server/play_service.h"
#include "server/snapshot_hub.h"
#include "server/transport/call_queues.h"
#include "server/transport/connection_listener.h"
#include "server/transport/health_service.h"
#include "server/transport/served_connections.h"
#include "server/world/shared_world.h"
#include "server/world/world_file.pb.h"

namespace velorin::server {

struct GameServerOptions {
    // host:port; port 0 lets the system choose (see GameServer::Port).
    std::string address = "localhost:50051";
    // Null for an insecure server.
    std::shared_ptr<grpc::ServerCredentials> credentials;
    // When false, the world only advances on Tick() (tests).
    bool tick_automatically = true;
    // Server time in seconds; empty for a steady clock starting at the world
    // file's time.
    std::function<double()> clock;
    // Seed of the world's random placement; 0 picks one from the system.
    std::uint64_t seed = 0;
    // Whether the play stream is served beside VelorinService (false: a server
    // of the clients that know only VelorinService, for tests).
    bool offer_play_stream = true;
    // HOST:PORT of the metrics endpoint (MetricsEndpoint; port 0 lets the
    // system choose, see MetricsPort); empty for none.
    std::string metrics_address;
    // What the log held back and dropped, counted by its sink, which outlives
    // the server; null when the log counts nothing.
    const LogCounts* log_counts = nullptr;
};

// A running game server: the world, the gRPC service on its address with the
// play stream's service beside it (PlayService) and the standard health
// service (grpc.health.v1.Health: SERVING while the world
// runs, NOT_SERVING once it stops) and, unless told otherwise, the thread that
// advances the world rules.tick_rate times a second, building one snapshot per
// tick that every update stream shares, and logs a summary of its counts
// (SummaryLine) once a minute. When asked to, it serves its metrics over HTTP
// (MetricsEndpoint).
//
// What one connection can make the server hold is bounded: the streams it may
// open at once (kMaxStreamsPerConnection), the memory of all calls (a resource
// quota of kMemoryQuotaBytes, beyond which gRPC cancels calls), the requests'
// size, and the connections themselves (ConnectionListener); and what one
// address may hold, by the world file's rules (ServedConnections, the snapshot
// hub, the health service and the world).
class GameServer {
  public:
    // Listens at once; throws std::runtime_error when the world file is not
    // valid or the address cannot be bound.
    GameServer(WorldFile world, GameServerOptions options, std::shared_ptr<spdlog::logger> logger);
    // Stops first.
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    int Port() const;
    // Advances the world to the clock's time and publishes its snapshot.
    void Tick();
    // Stops gracefully, within a few seconds: the health service says
    // NOT_SERVING, no new character is made, every update stream ends with
    // "the server is stopping", then serving and ticking stop. Idempotent.
    void Stop();
    // Connections served at once at most.
    int MostConnections() const;
    // The port of the metrics endpoint; 0 without one.
    int MetricsPort() const;
    // Where the server's subsystems count what they do.
    ServerCounts Counts() const;

    // Runs work(GameWorld&) under the world's lock.
    template <typename Work>
    decltype(auto) WithWorld(Work&& work) {
        return world_.With(std::forward<Work>(work));
    }
    std::size_t StreamCount() const;
    // Snapshots each open update stream has sent so far, by stream.
    std::map<const LatestStream*, std::uint64_t> DeliveredCounts() const;
    std::uint64_t SnapshotsBuilt() const;

  private:
    void TickLoop(double tick_rate);
    // Cuts off the connection of caller, which has more calls in flight than a
    // player makes.
    void CutOff(const Caller& caller);
    // Logs the summary line when a minute has passed since the last one.
    void SummariseEveryMinute(std::chrono::steady_clock::time_point now);

    std::shared_ptr<spdlog::logger> logger_;
    std::function<double()> clock_;
    const LogCounts* log_counts_;
    TickDurations tick_durations_;
    ServedConnections connections_;
    SharedWorld world_;
    SnapshotHub hub_;
    GameService service_;
    PlayService play_;
    HealthService health_;
    ConnectionListener listener_;
    // Before the server: gRPC is done with the queues only once the server is.
    std::unique_ptr<CallQueues> queues_;
    std::unique_ptr<grpc::Server> server_;
    mutable std::mutex tick_mutex_;
    std::uint64_t snapshots_built_ = 0;
    mutable std::mutex stop_mutex_;
    std::condition_variable stop_changed_;
    bool stopping_ = false;
    bool stopped_ = false;
    std::thread ticker_;
    // Only the ticker touches these.
    std::chrono::steady_clock::time_point next_summary_;
    CountsReading summarised_;
    // Last: it reads the counts of everything above, and goes first.
    std::unique_ptr<MetricsEndpoint> metrics_;
};

}  // namespace velorin::server
