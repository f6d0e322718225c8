// velorin-server: serves one game world to the Velorin clients until SIGINT or
// SIGTERM.
#include <pthread.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "server/game_server.h"
#include "server/server_files.h"
#include "server/server_options.h"
#include "server/world_file.h"

namespace {

using namespace velorin::server;

constexpr char kTlsHint[] = " (scripts/make-certs.sh makes one; --insecure serves without TLS)";

std::shared_ptr<spdlog::logger> MakeLogger() {
    auto logger = std::make_shared<spdlog::logger>(
        "velorin-server", std::make_shared<spdlog::sinks::stdout_sink_mt>());
    logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    // Lines reach a log file or a pipe as they happen.
    logger->flush_on(spdlog::level::info);
    return logger;
}

// The address with the port the server really got (the one asked for may be 0).
std::string BoundAddress(const std::string& address, int port) {
    const auto colon = address.rfind(':');
    return (colon == std::string::npos ? address : address.substr(0, colon)) + ":" +
           std::to_string(port);
}

int Serve(const ServerOptions& options, const sigset_t& stop_signals) {
    const auto logger = MakeLogger();
    const auto world_path = ResolveServerFile(options.world_file, kDefaultWorldFile, "world file");
    WorldFile world = LoadWorldFile(world_path);
    GameServerOptions server_options;
    server_options.address = options.address;
    if (!options.insecure) {
        const auto certificate = ResolveServerFile(
            options.certificate_file, kDefaultCertificateFile, "TLS certificate", kTlsHint);
        const auto key =
            ResolveServerFile(options.key_file, kDefaultKeyFile, "TLS private key", kTlsHint);
        server_options.credentials = MakeServerCredentials(certificate, key);
    }
    int food = 0;
    for (const auto& kind : world.food().kinds()) {
        food += kind.count();
    }
    const int ground = world.world().elements_size();
    GameServer server(std::move(world), server_options, logger);
    logger->info("listening on {} ({}), world {}: {} ground elements, {} food elements",
                 BoundAddress(options.address, server.Port()),
                 options.insecure ? "insecure" : "TLS", world_path.string(), ground, food);
    int signal = 0;
    sigwait(&stop_signals, &signal);
    logger->info("stopping on {}", strsignal(signal));
    server.Stop();
    logger->info("stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Every thread the server starts inherits this mask, so the stop signals reach
    // only the sigwait below.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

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
    try {
        return Serve(options, stop_signals);
    } catch (const std::exception& error) {
        std::cerr << "velorin-server: " << error.what() << "\n";
        return 1;
    }
}
