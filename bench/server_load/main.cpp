// What a velorin-server process costs per player: N players, each on a
// connection of its own, from this one process, against the server program
// started as a child, so that the server's CPU time (from /proc) is its own and
// not the players'.
//
// Each player does what the game's client does on the wire (load_player.h):
// on the play stream, or on VelorinService's Update stream and ReportInGame
// calls; it creates a character, walks it over the ground at walking speed,
// as a player would, reports it after every snapshot and makes a new
// character when the old one is gone.
//
//   build/bench/velorin_server_load [--server PATH] [--world FILE] [--tls]
//                                   [--protocol play|service|both]
//                                   [--players N[,N...]] [--seconds S]
//                                   [--warm-up S] [--server-cpu C]
//
// For each protocol (both by default, each with a server of its own) and each
// count of players it prints the snapshots each stream got per second, the
// bytes per player-second the server sent on the wire (as the kernel counts
// its connections' TCP bytes: TLS, HTTP/2 and gRPC framing included) and as
// messages, the server's CPU time per player-second and per snapshot, and from
// them the most players one server core carries at 30 snapshots a second, and
// the server's peak resident memory.
// --server-cpu C pins the server to core C (and this process to the others),
// to see one core carry them. Run it from the source tree; --tls uses the
// certificates of scripts/make-certs.sh.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <google/protobuf/util/json_util.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/impl/codegen/proto_utils.h>

#include "bench/server_load/load_player.h"
#include "bench/server_load/wire_bytes.h"
#include "engine/file.h"
#include "proto/velorin_service.grpc.pb.h"
#include "rules/physics.h"
#include "rules/vector_math.h"
#include "server/command_line.h"
#include "server/server_files.h"
#include "server/world/world_file.h"
#include "tests/client/test_log.h"
#include "tests/server/child_process.h"
#include "tests/server/server_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using velorin::test::ChildProcess;

using velorin::load::Clock;
using velorin::load::Counts;
using velorin::load::LoadPlayer;
using velorin::load::Seconds;

constexpr double kWantedRate = 30.0;

// How the players play: on the play stream, or on VelorinService's methods.
enum class Protocol { kPlay, kService };

struct Options {
    std::string server = VELORIN_SERVER_PATH;
    std::string world = velorin::server::kDefaultWorldFile;
    bool tls = false;
    std::vector<int> players = {50};
    double seconds = 20.0;
    double warm_up = 5.0;
    int server_cpu = -1;
    std::vector<Protocol> protocols = {Protocol::kPlay, Protocol::kService};
};

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The CPU time a process has used so far, all its threads, in seconds.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream file(fmt::format("/proc/{}/stat", pid));
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields that follow it do not.
    const auto close = text.rfind(')');
    if (close == std::string::npos) throw std::runtime_error("the server has gone");
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> field((std::istream_iterator<std::string>(fields)),
                                   std::istream_iterator<std::string>());
    // utime and stime are the 14th and 15th fields; the 3rd is the first here.
    const double ticks = std::stod(field.at(11)) + std::stod(field.at(12));
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The most resident memory a process has held, in MiB (VmHWM).
double ProcessPeakMiB(pid_t pid) {
    std::ifstream file(fmt::format("/proc/{}/status", pid));
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    throw std::runtime_error("the server has gone");
}

double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Measure {
    int players = 0;
    bool ready = false;
    double window = 0.0;
    double median_rate = 0.0;
    double slowest_rate = 0.0;
    double bytes_per_player_second = 0.0;
    double bytes_per_snapshot = 0.0;
    double wire_bytes_per_player_second = 0.0;
    double server_cores = 0.0;
    double own_cores = 0.0;
    double server_peak_mib = 0.0;
    std::uint64_t snapshots = 0;
};

class Bench {
  public:
    Bench(const Options& options, Protocol protocol) : options_(options), protocol_(protocol) {
        auto world = velorin::server::LoadWorldFile(vessa::file::FindFile(options.world));
        const int most = *std::max_element(options.players.begin(), options.players.end());
        world.mutable_rules()->set_max_characters(most + 16);
        world.mutable_rules()->set_max_streams(most + 16);
        velorin::test::LetOneAddressHoldAll(world);
        std::string json;
        google::protobuf::util::JsonPrintOptions print;
        print.preserve_proto_field_names = true;
        if (!google::protobuf::util::MessageToJsonString(world, &json, print).ok()) {
            throw std::runtime_error("cannot write the world file");
        }
        const auto world_file = work_.Path() / "world.json";
        std::ofstream(world_file) << json;
        std::vector<std::string> command = {options.server, "--address", "127.0.0.1:0", "--world",
                                            world_file.string()};
        if (options.tls) {
            command.push_back("--certificate");
            command.push_back(std::filesystem::absolute(
                                  vessa::file::FindFile(velorin::server::kDefaultCertificateFile))
                                  .string());
            command.push_back("--key");
            command.push_back(
                std::filesystem::absolute(vessa::file::FindFile(velorin::server::kDefaultKeyFile))
                    .string());
            grpc::SslCredentialsOptions ssl;
            ssl.pem_root_certs = ReadWhole(vessa::file::FindFile("asset/txt/cert.pem"));
            credentials_ = grpc::SslCredentials(ssl);
        } else {
            command.push_back("--insecure");
            credentials_ = grpc::InsecureChannelCredentials();
        }
        if (options.server_cpu >= 0) {
            command.insert(command.begin(),
                           {"/usr/bin/taskset", "-c", std::to_string(options.server_cpu)});
            cpu_set_t others;
            CPU_ZERO(&others);
            for (unsigned cpu = 0; cpu < std::thread::hardware_concurrency(); ++cpu) {
                if (static_cast<int>(cpu) != options.server_cpu) CPU_SET(cpu, &others);
            }
            sched_setaffinity(0, sizeof(others), &others);
        }
        server_ =
            std::make_unique<ChildProcess>(command, work_.Path(), work_.Path() / "server.txt");
        const int port = velorin::test::ListeningPort(*server_);
        if (port == 0) throw std::runtime_error("the server did not start:\n" + server_->Output());
        port_ = port;
        address_ = fmt::format("localhost:{}", port);
        if (!options.tls) address_ = fmt::format("127.0.0.1:{}", port);
    }

    ~Bench() {
        for (auto& player : players_) player->Stop();
    }

    Measure Run(int count) {
        std::random_device seed;
        while (static_cast<int>(players_.size()) < count) {
            const velorin::load::PlayerSetup setup{
                credentials_, address_, fmt::format("load-{}", players_.size() + 1),
                (static_cast<std::uint64_t>(seed()) << 32) | seed()};
            auto player = protocol_ == Protocol::kPlay ? velorin::load::MakePlayStreamPlayer(setup)
                                                       : velorin::load::MakeServicePlayer(setup);
            player->Start();
            players_.push_back(std::move(player));
            // A burst of handshakes is not what is measured.
            if (players_.size() % 25 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Measure measure;
        measure.players = count;
        measure.ready = velorin::test::WaitUntil(
            [&] {
                return std::all_of(players_.begin(), players_.end(),
                                   [](const auto& p) { return p->IsWalking(); });
            },
            std::chrono::seconds(120));
        if (!measure.ready) {
            const auto walking = std::count_if(players_.begin(), players_.end(),
                                               [](const auto& p) { return p->IsWalking(); });
            const auto streaming = std::count_if(players_.begin(), players_.end(),
                                                 [](const auto& p) { return p->IsStreaming(); });
            fmt::print("{} of {} players walking, {} streaming\n", walking, count, streaming);
            return measure;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(options_.warm_up));
        const auto before = CountsNow();
        const std::uint64_t wire_before = velorin::load::BytesSentFromPort(port_);
        const double server_before = ProcessCpuSeconds(server_->Pid());
        const double own_before = OwnCpuSeconds();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(options_.seconds));
        const auto after = CountsNow();
        const std::uint64_t wire_after = velorin::load::BytesSentFromPort(port_);
        const double server_after = ProcessCpuSeconds(server_->Pid());
        const double own_after = OwnCpuSeconds();
        measure.window = Seconds(Clock::now() - start);
        std::vector<double> rates;
        std::uint64_t bytes = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::uint64_t snapshots = after[i].snapshots - before[i].snapshots;
            rates.push_back(static_cast<double>(snapshots) / measure.window);
            measure.snapshots += snapshots;
            bytes += after[i].bytes - before[i].bytes;
        }
        std::sort(rates.begin(), rates.end());
        measure.slowest_rate = rates.front();
        measure.median_rate = rates[rates.size() / 2];
        measure.bytes_per_player_second =
            static_cast<double>(bytes) / measure.window / static_cast<double>(count);
        measure.bytes_per_snapshot =
            measure.snapshots == 0
                ? 0.0
                : static_cast<double>(bytes) / static_cast<double>(measure.snapshots);
        measure.wire_bytes_per_player_second = static_cast<double>(wire_after - wire_before) /
                                               measure.window / static_cast<double>(count);
        measure.server_cores = (server_after - server_before) / measure.window;
        measure.own_cores = (own_after - own_before) / measure.window;
        measure.server_peak_mib = ProcessPeakMiB(server_->Pid());
        return measure;
    }

  private:
    std::vector<Counts> CountsNow() const {
        std::vector<Counts> counts;
        for (const auto& player : players_) counts.push_back(player->GetCounts());
        return counts;
    }

    const Options& options_;
    const Protocol protocol_;
    int port_ = 0;
    velorin::test::TempDir work_{"velorin-load"};
    std::shared_ptr<grpc::ChannelCredentials> credentials_;
    std::unique_ptr<ChildProcess> server_;
    std::string address_;
    // Declared last: the players go before the server.
    std::vector<std::unique_ptr<LoadPlayer>> players_;
};

const char* NameOf(Protocol protocol) {
    return protocol == Protocol::kPlay ? "play" : "service";
}

void Print(Protocol protocol, const Measure& m) {
    if (!m.ready) {
        fmt::print("{:7} {:5} players: not all playing within 120 s\n", NameOf(protocol),
                   m.players);
        std::fflush(stdout);
        return;
    }
    const double per_snapshot_us =
        m.snapshots == 0 ? 0.0 : m.server_cores * m.window / static_cast<double>(m.snapshots) * 1e6;
    const double per_player_second_us = m.server_cores / m.players * 1e6;
    // One core's second, spent at this cost per snapshot on 30 a second each.
    const double per_core = per_snapshot_us > 0.0 ? 1e6 / (per_snapshot_us * kWantedRate) : 0.0;
    fmt::print(
        "{:7} {:5} players: snapshots/s median {:5.1f} slowest {:5.1f} | on the wire {:6.1f} kB "
        "per player-second; messages {:6.1f} kB per player-second, {:5.2f} kB each | server "
        "{:4.0f} % of a core: {:6.1f} µs per snapshot, {:7.0f} µs per player-second, {:5.0f} "
        "players per core at 30/s, peak memory {:4.0f} MiB | players' process {:4.0f} %\n",
        NameOf(protocol), m.players, m.median_rate, m.slowest_rate,
        m.wire_bytes_per_player_second / 1000.0, m.bytes_per_player_second / 1000.0,
        m.bytes_per_snapshot / 1000.0, m.server_cores * 100.0, per_snapshot_us,
        per_player_second_us, per_core, m.server_peak_mib, m.own_cores * 100.0);
    std::fflush(stdout);
}

std::vector<int> ParseCounts(const std::string& text) {
    std::vector<int> counts;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) counts.push_back(std::max(1, std::stoi(item)));
    if (counts.empty()) throw std::invalid_argument("--players needs a count");
    return counts;
}

Options Parse(int argc, char** argv) {
    Options options;
    velorin::server::CommandLine line(argc, argv);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--tls") {
            options.tls = true;
        } else if (option == "--server") {
            options.server = line.Value();
        } else if (option == "--world") {
            options.world = line.Value();
        } else if (option == "--players") {
            options.players = ParseCounts(line.Value());
        } else if (option == "--seconds") {
            options.seconds = std::stod(line.Value());
        } else if (option == "--warm-up") {
            options.warm_up = std::stod(line.Value());
        } else if (option == "--server-cpu") {
            options.server_cpu = std::stoi(line.Value());
        } else if (option == "--protocol") {
            const std::string protocol = line.Value();
            if (protocol == "play") {
                options.protocols = {Protocol::kPlay};
            } else if (protocol == "service") {
                options.protocols = {Protocol::kService};
            } else if (protocol == "both") {
                options.protocols = {Protocol::kPlay, Protocol::kService};
            } else {
                throw std::invalid_argument("--protocol is play, service or both");
            }
        } else {
            throw std::invalid_argument(
                "usage: velorin_server_load [--server PATH] [--world FILE] [--tls] "
                "[--protocol play|service|both] [--players N[,N...]] [--seconds S] "
                "[--warm-up S] [--server-cpu C]");
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = Parse(argc, argv);
        fmt::print("{} hardware threads, {}, world {}, server {}{}\n",
                   std::thread::hardware_concurrency(), options.tls ? "TLS" : "insecure",
                   options.world, options.server,
                   options.server_cpu >= 0 ? fmt::format(" on core {}", options.server_cpu) : "");
        std::vector<int> counts = options.players;
        std::sort(counts.begin(), counts.end());
        // A server of its own for each protocol, in turns.
        for (const Protocol protocol : options.protocols) {
            Bench bench(options, protocol);
            for (const int count : counts) Print(protocol, bench.Run(count));
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velorin_server_load: %s\n", error.what());
        return 1;
    }
}
