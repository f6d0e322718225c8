// velorin-server: serves one game world to the Velorin clients until SIGINT or
// SIGTERM, then stops gracefully within a bounded time.
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <absl/synchronization/mutex.h>
#include <spdlog/spdlog.h>

#include "server/fleet/fleet_handshake.h"
#include "server/game_server.h"
#include "server/logs/library_logs.h"
#include "server/logs/queued_log_sink.h"
#include "server/server_files.h"
#include "server/server_options.h"
#include "server/world/world_file.h"

namespace {

using namespace velorin::server;

constexpr char kTlsHint[] = " (scripts/make-certs.sh makes one; --insecure serves without TLS)";
// A stop that takes longer than this (it never should) ends the process anyway.
constexpr auto kStopLimit = std::chrono::seconds(10);
// What the log may still take to write its last lines on the way out.
constexpr auto kLastLinesLimit = std::chrono::milliseconds(500);

// The address with the port the server really got (the one asked for may be 0).
std::string BoundAddress(const std::string& address, int port) {
    const auto colon = address.rfind(':');
    return (colon == std::string::npos ? address : address.substr(0, colon)) + ":" +
           std::to_string(port);
}

// Ends the process when the stop has not finished within kStopLimit.
class StopWatchdog {
  public:
    StopWatchdog(std::shared_ptr<spdlog::logger> logger, QueuedLogSink& sink)
        : thread_([this, logger, &sink] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_changed_.wait_for(lock, kStopLimit, [this] { return done_; })) {
                  logger->error("did not stop within {} s; exiting", kStopLimit.count());
                  sink.Close(kLastLinesLimit);
                  std::_Exit(1);
              }
          }) {}
    ~StopWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_changed_.notify_all();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::thread thread_;
};

// The handshake with the fleet manager's SDK sidecar, when the fleet manager
// runs the server and so names the sidecar's port.
std::unique_ptr<FleetHandshake> StartFleetHandshake(GameServer& server, std::size_t capacity,
                                                    const std::shared_ptr<spdlog::logger>& logger) {
    const char* value = std::getenv(kSdkPortVariable);
    const auto port = ParseSdkPort(value);
    if (!port) {
        if (value != nullptr) {
            logger->warn("fleet: {}=\"{}\" is no port; the fleet manager is not told anything",
                         kSdkPortVariable, value);
        }
        return nullptr;
    }
    FleetWorld world;
    world.ticks = [&server] { return server.SnapshotsBuilt(); };
    world.players = [&server] {
        return server.WithWorld([](const GameWorld& game) { return game.CharacterCount(); });
    };
    world.capacity = capacity;
    return std::make_unique<FleetHandshake>(*port, std::move(world), logger);
}

int Serve(const ServerOptions& options, const sigset_t& stop_signals,
          const std::shared_ptr<spdlog::logger>& logger, QueuedLogSink& sink) {
    const auto world_path = ResolveServerFile(options.world_file, kDefaultWorldFile, "world file");
    WorldFile world = LoadWorldFile(world_path);
    GameServerOptions server_options;
    server_options.address = options.address;
    server_options.metrics_address = options.metrics_address;
    server_options.log_counts = &sink.Counts();
    if (!options.insecure) {
        const auto certificate = ResolveServerFile(
            options.certificate_file, kDefaultCertificateFile, "TLS certificate", kTlsHint);
        const auto key =
            ResolveServerFile(options.key_file, kDefaultKeyFile, "TLS private key", kTlsHint);
        server_options.credentials = MakeServerCredentials(certificate, key);
    }
    std::int64_t food = 0;
    for (const auto& kind : world.food().kinds()) {
        food += kind.count();
    }
    const int ground = world.world().elements_size();
    const auto capacity = static_cast<std::size_t>(world.rules().max_characters());
    GameServer server(std::move(world), server_options, logger);
    logger->info(
        "listening on {} ({}), world {}: {} ground elements, {} food elements; at most {} "
        "connections",
        BoundAddress(options.address, server.Port()), options.insecure ? "insecure" : "TLS",
        world_path.string(), ground, food, server.MostConnections());
    if (server.MetricsPort() != 0) {
        logger->info("metrics at http://{}/metrics",
                     BoundAddress(options.metrics_address, server.MetricsPort()));
    }
    const std::unique_ptr<FleetHandshake> fleet = StartFleetHandshake(server, capacity, logger);
    int signal = 0;
    sigwait(&stop_signals, &signal);
    const auto stopping = std::chrono::steady_clock::now();
    const StopWatchdog watchdog(logger, sink);
    logger->info("stopping on {}: no new characters, every update stream ends", strsignal(signal));
    server.Stop();
    logger->info(
        "stopped in {:.1f} s",
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stopping).count());
    if (fleet) {
        fleet->Shutdown();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Every thread the server starts inherits this mask, so the stop signals reach
    // only the sigwait below. A reader that goes away is an error to write, not
    // the end of the server.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // The system's Abseil tracks the order of every lock gRPC takes, to find
    // deadlocks: a tenth of the server's time under load, and a lock that all
    // of gRPC's threads share. The tests keep it on.
    absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore);

    ServerOptions options;
    try {
        options = ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "velorin-server: " << error.what() << "\n" << ServerUsage();
        return 2;
    }
    if (options.help) {
        std::cout << ServerUsage();
        return 0;
    }
    RaiseDescriptorLimit();
    // The log never holds up the game: it writes standard output from a thread
    // of its own, and drops (and counts) what the output does not take.
    auto sink = std::make_shared<QueuedLogSink>(STDOUT_FILENO);
    auto logger = std::make_shared<spdlog::logger>("velorin-server", sink);
    logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    RouteLibraryLogs(logger);
    int code = 1;
    try {
        code = Serve(options, stop_signals, logger, *sink);
    } catch (const std::exception& error) {
        sink->Close(kLastLinesLimit);
        std::cerr << "velorin-server: " << error.what() << "\n";
        return 1;
    }
    sink->Close(kLastLinesLimit);
    return code;
}
