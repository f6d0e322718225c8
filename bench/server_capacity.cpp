// The most bots one server holds on this machine while every update stream still
// gets at least 20 snapshots a second.
//
// The server runs in this process on the game's world file; every bot is a
// velorin-bot process of its own (its own connection, as players have), so the
// machine carries the bots' work too. The number of bots doubles until a stream
// falls below the rate, then is narrowed down between the last two counts. Each
// count is measured over a window after a warm-up, from the snapshots the server
// has finished writing to each stream.
//
//   build/bench/velorin_server_capacity [--max N] [--window SECONDS] [--tls]
//
// Run it from the source tree. --tls uses the certificates of scripts/make-certs.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <spdlog/sinks/null_sink.h>

#include "engine/file.h"
#include "server/command_line.h"
#include "server/game_server.h"
#include "server/server_files.h"
#include "server/world/world_file.h"
#include "tests/client/test_log.h"
#include "tests/server/child_process.h"
#include "tests/server/server_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using velorin::server::GameServer;
using velorin::test::ChildProcess;

constexpr double kWantedRate = 20.0;

struct Options {
    int max_bots = 256;
    double window = 5.0;
    bool tls = false;
};

struct Measure {
    int bots = 0;
    bool ready = false;
    double slowest = 0.0;
    double median = 0.0;
    bool Holds() const { return ready && slowest >= kWantedRate; }
};

class Bench {
  public:
    explicit Bench(const Options& options) : options_(options) {
        velorin::server::GameServerOptions server_options;
        server_options.address = "127.0.0.1:0";
        if (options.tls) {
            server_options.credentials = velorin::server::MakeServerCredentials(
                vessa::file::FindFile(velorin::server::kDefaultCertificateFile),
                vessa::file::FindFile(velorin::server::kDefaultKeyFile));
            roots_ = std::filesystem::absolute(vessa::file::FindFile("asset/txt/cert.pem"));
            setenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", roots_.c_str(), 1);
        }
        auto world = velorin::server::LoadWorldFile(
            vessa::file::FindFile(velorin::server::kDefaultWorldFile));
        world.mutable_rules()->set_max_characters(options.max_bots + 16);
        world.mutable_rules()->set_max_streams(options.max_bots + 16);
        velorin::test::LetOneAddressHoldAll(world);
        server_ = std::make_unique<GameServer>(
            std::move(world), server_options,
            std::make_shared<spdlog::logger>("bench",
                                             std::make_shared<spdlog::sinks::null_sink_mt>()));
    }

    Measure Run(int count) {
        while (static_cast<int>(bots_.size()) < count) {
            const std::string name = fmt::format("cap-{}", next_name_++);
            std::vector<std::string> command = {VELORIN_BOT_PATH, "--server", Address(), "--name",
                                                name};
            if (!options_.tls) {
                command.push_back("--insecure");
            }
            const auto directory = work_.Path() / name;
            std::filesystem::create_directories(directory);
            bots_.push_back(
                std::make_unique<ChildProcess>(command, directory, directory / "output.txt"));
        }
        while (static_cast<int>(bots_.size()) > count) {
            bots_.pop_back();  // killed
        }
        Measure measure;
        measure.bots = count;
        measure.ready = velorin::test::WaitUntil(
            [&] {
                return static_cast<int>(server_->StreamCount()) == count &&
                       static_cast<int>(server_->WithWorld([](velorin::server::GameWorld& w) {
                           return w.CharacterCount();
                       })) >= count;
            },
            std::chrono::seconds(120));
        if (!measure.ready) {
            return measure;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const auto start = std::chrono::steady_clock::now();
        const auto before = server_->DeliveredCounts();
        std::this_thread::sleep_for(std::chrono::duration<double>(options_.window));
        const auto after = server_->DeliveredCounts();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::vector<double> rates;
        for (const auto& [stream, count_before] : before) {
            const auto found = after.find(stream);
            // A stream that went during the window counts as starved.
            rates.push_back(found == after.end()
                                ? 0.0
                                : static_cast<double>(found->second - count_before) / seconds);
        }
        std::sort(rates.begin(), rates.end());
        measure.slowest = rates.empty() ? 0.0 : rates.front();
        measure.median = rates.empty() ? 0.0 : rates[rates.size() / 2];
        return measure;
    }

  private:
    std::string Address() const { return "127.0.0.1:" + std::to_string(server_->Port()); }

    Options options_;
    std::filesystem::path roots_;
    velorin::test::TempDir work_{"velorin-capacity"};
    std::unique_ptr<GameServer> server_;
    // Declared last: the bots are killed before the server stops.
    std::vector<std::unique_ptr<ChildProcess>> bots_;
    int next_name_ = 0;
};

void Print(const Measure& m) {
    if (!m.ready) {
        fmt::print("{:5} bots: not all connected and playing within 120 s\n", m.bots);
    } else {
        fmt::print("{:5} bots: slowest stream {:6.1f} snapshots/s, median {:6.1f}  {}\n", m.bots,
                   m.slowest, m.median, m.Holds() ? "holds" : "too slow");
    }
    std::fflush(stdout);
}

Options Parse(int argc, char** argv) {
    Options options;
    velorin::server::CommandLine line(argc, argv);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--tls") {
            options.tls = true;
        } else if (option == "--max") {
            options.max_bots = std::stoi(line.Value());
        } else if (option == "--window") {
            options.window = std::stod(line.Value());
        } else {
            throw std::invalid_argument(
                "usage: velorin_server_capacity [--max N] "
                "[--window SECONDS] [--tls]");
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = Parse(argc, argv);
        Bench bench(options);
        fmt::print("{} hardware threads, {}, tick rate from the world file\n",
                   std::thread::hardware_concurrency(), options.tls ? "TLS" : "insecure");
        int held = 0;
        int failed = 0;
        for (int count = 8; count <= options.max_bots; count *= 2) {
            const Measure m = bench.Run(count);
            Print(m);
            if (!m.Holds()) {
                failed = count;
                break;
            }
            held = count;
        }
        // Narrow down to within a sixteenth of the count.
        while (failed != 0 && failed - held > std::max(1, held / 16)) {
            const int count = (held + failed) / 2;
            const Measure m = bench.Run(count);
            Print(m);
            (m.Holds() ? held : failed) = count;
        }
        fmt::print("holds {} bots{}\n", held, failed == 0 ? fmt::format(" (the most tried)") : "");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velorin_server_capacity: %s\n", error.what());
        return 1;
    }
}
