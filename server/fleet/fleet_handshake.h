#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <spdlog/logger.h>

namespace velorin::server {

// The environment variable with the port of the fleet manager's (Agones') SDK
// sidecar's HTTP interface, which the fleet manager sets in a game server's
// container.
inline constexpr char kSdkPortVariable[] = "AGONES_SDK_HTTP_PORT";

// The port a value of kSdkPortVariable names: 1 to 65535, digits only; nothing
// for anything else (or no value).
std::optional<int> ParseSdkPort(const char* value);

// What the handshake reads of the world: the ticks done so far, the players in
// it and how many it holds at most.
struct FleetWorld {
    std::function<std::uint64_t()> ticks;
    std::function<std::size_t()> players;
    std::size_t capacity = 0;
};

// The game server's side of the fleet manager's lifecycle, over its SDK
// sidecar's HTTP interface on a loopback port: from a thread of its own it says
// Ready (POST /ready, again every period until the sidecar takes it, as the
// sidecar may start after the server), then each period Health (POST /health)
// when the world has ticked since the last period, and the player count with
// the capacity (PATCH /v1beta1/counters/players) when it changed, until the
// sidecar says it keeps no such counter; Shutdown (POST /shutdown) when told.
// Nothing the sidecar does or fails to do reaches the world: each failure is
// logged once until the next success.
class FleetHandshake {
  public:
    FleetHandshake(int port, FleetWorld world, std::shared_ptr<spdlog::logger> logger,
                   std::chrono::milliseconds period = std::chrono::seconds(1));
    // Ends the thread without Shutdown.
    ~FleetHandshake();
    FleetHandshake(const FleetHandshake&) = delete;
    FleetHandshake& operator=(const FleetHandshake&) = delete;

    // Ends the thread, then asks the sidecar once to shut the game server down.
    void Shutdown();

  private:
    void Run();
    void EndThread();
    // Sends one request; logs a failure once per kind of request until it
    // succeeds again, and a success after a failure.
    bool Send(const char* what, const std::string& method, const std::string& path,
              const std::string& json);
    void ReportPlayers(std::size_t players);

    const int port_;
    const FleetWorld world_;
    const std::shared_ptr<spdlog::logger> logger_;
    const std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::condition_variable stop_changed_;
    bool stop_ = false;
    // Read and written by the thread, then by Shutdown once it has ended.
    bool ready_ = false;
    bool counter_kept_ = true;
    std::optional<std::size_t> reported_players_;
    std::optional<std::uint64_t> last_ticks_;
    std::map<std::string, bool> failing_;
    std::thread thread_;
};

}  // namespace velorin::server
