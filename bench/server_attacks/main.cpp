// What one hostile client does to a velorin-server: each attack starts the
// given server program afresh on the game's world file (insecure, on a loopback
// port), attacks it for a bounded time and prints the figure that tells how well
// the server held:
//
//   memory       one connection starts Ping calls as fast as it can and never
//                reads: the server's resident memory during and after the flood
//   descriptors  under `ulimit -n 1024`, 1,100 idle connections, then closed:
//                how long until a new client's Ping is answered
//   speed        a client reports 1.9-unit steps as fast as it can, another 3-unit
//                steps 30 times a second: how fast their characters really went
//   slots        one connection opens 1,000 update streams, another makes 199
//                characters: what is left for the next player
//   logging      the server's output goes to a pipe nobody reads, and one
//                connection sends 1,000 names that are not UTF-8: whether Ping is
//                still answered, and how long SIGTERM takes
//
//   build/bench/velorin_server_attacks [--server PATH] [--world FILE] [--seconds S]
//                                      [ATTACK...]
//
// Run it from the source tree; the server defaults to the one built beside it,
// the world to the game's (an older server may need the world file of its time).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <grpcpp/grpcpp.h>

#include "engine/file.h"
#include "proto/velorin_service.grpc.pb.h"
#include "rules/vector_math.h"
#include "server/command_line.h"
#include "tests/server/child_process.h"
#include "tests/server/hostile_client.h"
#include "tests/server/server_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using velorin::test::ChildProcess;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double MiB(std::uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

struct Options {
    std::string server = VELORIN_SERVER_PATH;
    std::string world = "asset/json/server_world.json";
    double seconds = 25.0;
    std::vector<std::string> attacks;
};

std::unique_ptr<proto::VelorinService::Stub> NewStub(int port) {
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    return proto::VelorinService::NewStub(grpc::CreateCustomChannel(
        "127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials(), arguments));
}

std::string DescribePing(const std::optional<double>& seconds) {
    return seconds ? fmt::format("answered in {:.0f} ms", *seconds * 1000) : "not answered";
}

class Attack {
  public:
    explicit Attack(const Options& options) : options_(options) {}

    // The server under limits (bash ulimit arguments, or ""), its output to
    // output (a file, or a pipe's path); the port it listens on, 0 when it did
    // not say so.
    int StartServer(const std::string& limits, const std::filesystem::path& output,
                    const std::function<int()>& find_port = {}) {
        std::vector<std::string> command = {
            options_.server,
            "--insecure",
            "--address",
            "127.0.0.1:0",
            "--world",
            std::filesystem::absolute(vessa::file::FindFile("asset/json/server_world.json"))};
        if (!limits.empty()) {
            command = velorin::test::UnderUlimit(limits, command);
        }
        server_ = std::make_unique<ChildProcess>(command, work_.Path(), output);
        port_ = find_port ? find_port() : velorin::test::ListeningPort(*server_);
        if (port_ == 0) {
            throw std::runtime_error("the server did not start");
        }
        return port_;
    }
    ChildProcess& Server() { return *server_; }
    const velorin::test::TempDir& Work() const { return work_; }
    int Port() const { return port_; }

  private:
    const Options& options_;
    velorin::test::TempDir work_{"velorin-attack"};
    std::unique_ptr<ChildProcess> server_;
    int port_ = 0;
};

void Memory(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
    const pid_t pid = attack.Server().Pid();
    const std::uint64_t start = velorin::test::ResidentBytes(pid).value_or(0);
    std::uint64_t peak = start;
    std::uint64_t calls = 0;
    std::optional<double> worst_ping = 0.0;
    proto::PingRequest ping;
    ping.set_value(1);
    const std::string message = ping.SerializeAsString();
    bool closed = false;
    {
        velorin::test::RawGrpcConnection flood(port);
        const auto end = Clock::now() + std::chrono::duration<double>(options.seconds);
        auto next_ping = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < end && !flood.Closed()) {
            calls +=
                flood.Flood("/proto.VelorinService/Ping", message, std::chrono::milliseconds(100));
            const auto rss = velorin::test::ResidentBytes(pid);
            if (!rss) {
                break;
            }
            peak = std::max(peak, *rss);
            if (Clock::now() >= next_ping && worst_ping) {
                const auto answered =
                    velorin::test::PingFromNewConnection(port, std::chrono::seconds(5));
                worst_ping =
                    answered ? std::optional(std::max(*worst_ping, *answered)) : std::nullopt;
                next_ping = Clock::now() + std::chrono::seconds(1);
            }
        }
        closed = flood.Closed();
    }
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const auto after = velorin::test::ResidentBytes(pid);
    fmt::print(
        "memory: {:.0f} MiB at start, peak {:.0f} MiB while one connection wrote {} calls in "
        "{:.0f} s{}; {} 10 s after it left; a new client's Ping {} at worst\n",
        MiB(start), MiB(peak), calls, options.seconds,
        closed ? " (the server closed the connection)" : "",
        after ? fmt::format("{:.0f} MiB", MiB(*after))
              : fmt::format("the server died ({})",
                            attack.Server().WaitForExit(std::chrono::seconds(1)).value_or(-1)),
        DescribePing(worst_ping));
}

void Descriptors(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("-n 1024", attack.Work().Path() / "server.txt");
    int opened = 0;
    {
        velorin::test::IdleConnections idle(port, 1100);
        opened = idle.Count();
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    const auto closed = Clock::now();
    std::optional<double> answered;
    while (!answered && Clock::now() - closed < std::chrono::seconds(30)) {
        answered = velorin::test::PingFromNewConnection(port, std::chrono::seconds(2));
    }
    fmt::print("descriptors: {} idle connections under a limit of 1024; after they closed, {}\n",
               opened,
               answered ? fmt::format("a new client's Ping was answered {:.1f} s later",
                                      Seconds(Clock::now() - closed))
                        : std::string("no new client was answered within 30 s"));
}

// A character of its own on a connection of its own, and the server's copy of it
// from an update stream.
class Runner {
  public:
    Runner(int port, const std::string& name) : stub_(NewStub(port)), name_(name) {
        grpc::ClientContext context;
        proto::CreateCharacterResponse response;
        if (!stub_->CreateCharacter(&context, velorin::test::MakeCreateRequest(name), &response)
                 .ok()) {
            throw std::runtime_error("cannot create " + name);
        }
        reader_ = stub_->Update(&stream_context_, proto::UpdateRequest{});
        thread_ = std::thread([this] {
            proto::UpdateResponse snapshot;
            while (reader_->Read(&snapshot)) {
                for (const auto& character : snapshot.characters()) {
                    if (character.name() == name_) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        server_copy_ = character;
                    }
                }
            }
        });
    }
    ~Runner() {
        stream_context_.TryCancel();
        thread_.join();
    }
    std::optional<proto::Character> ServerCopy() {
        std::lock_guard<std::mutex> lock(mutex_);
        return server_copy_;
    }
    proto::Character WaitForServerCopy() {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            if (auto copy = ServerCopy()) {
                return *copy;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        throw std::runtime_error("no snapshot of " + name_);
    }
    void Report(const proto::Vector3& position) {
        grpc::ClientContext context;
        proto::ReportInGameResponse response;
        stub_->ReportInGame(&context, velorin::test::MakeReport(name_, position), &response);
    }

  private:
    std::unique_ptr<proto::VelorinService::Stub> stub_;
    std::string name_;
    grpc::ClientContext stream_context_;
    std::unique_ptr<grpc::ClientReader<proto::UpdateResponse>> reader_;
    std::mutex mutex_;
    std::optional<proto::Character> server_copy_;
    std::thread thread_;
};

// Runs a cheat for seconds: each report steps step units further along a great
// circle from where the runner stands (the server's copy whenever the server
// refused), every interval. Returns the server's copy's speed in units/s.
double Run(Runner& runner, double step, std::chrono::microseconds interval, double seconds,
           int& reports) {
    using velorin::Cross;
    using velorin::Length;
    using velorin::Normalize;
    const proto::Vector3 start = runner.WaitForServerCopy().physic().position();
    const proto::Vector3 axis = Normalize(Cross(start, velorin::MakeVector3(0, 0, 1)));
    proto::Vector3 position = start;
    reports = 0;
    const auto begin = Clock::now();
    auto next = begin;
    while (Clock::now() - begin < std::chrono::duration<double>(seconds)) {
        const auto copy = runner.ServerCopy();
        if (copy && copy->status_enum() == proto::STATUS_LOADING && reports > 0) {
            position = copy->physic().position();
        }
        // Forward along the surface, at the same height.
        const proto::Vector3 forward = Normalize(Cross(axis, position));
        position = Normalize(position + forward * step) * Length(position);
        runner.Report(position);
        ++reports;
        next += interval;
        std::this_thread::sleep_until(next);
    }
    const double elapsed = Seconds(Clock::now() - begin);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const proto::Vector3 end = runner.WaitForServerCopy().physic().position();
    // Along the great circle, not the chord.
    const double angle =
        std::acos(std::clamp(velorin::Dot(Normalize(start), Normalize(end)), -1.0, 1.0));
    return angle * Length(start) / elapsed;
}

void Speed(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
    int reports = 0;
    {
        Runner cheat(port, "cheat");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double speed = Run(cheat, 1.9, std::chrono::microseconds(0), 2.0, reports);
        fmt::print(
            "speed: 1.9-unit steps as fast as it could ({} reports in 2 s): {:.0f} units/s\n",
            reports, speed);
    }
    {
        Runner paced(port, "paced");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double speed = Run(paced, 3.0, std::chrono::microseconds(33333), 3.0, reports);
        fmt::print("speed: 3-unit steps 30 times a second (90 units/s asked): {:.0f} units/s\n",
                   speed);
    }
}

void Slots(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
    {
        auto stub = NewStub(port);
        struct Stream {
            grpc::ClientContext context;
            std::unique_ptr<grpc::ClientReader<proto::UpdateResponse>> reader;
        };
        std::vector<std::unique_ptr<Stream>> streams;
        int open = 0;
        for (int i = 0; i < 1000; ++i) {
            auto stream = std::make_unique<Stream>();
            stream->reader = stub->Update(&stream->context, proto::UpdateRequest{});
            proto::UpdateResponse snapshot;
            if (stream->reader->Read(&snapshot)) {
                ++open;
            }
            streams.push_back(std::move(stream));
        }
        auto next = NewStub(port);
        grpc::ClientContext context;
        auto reader = next->Update(&context, proto::UpdateRequest{});
        proto::UpdateResponse snapshot;
        const bool served = reader->Read(&snapshot);
        context.TryCancel();
        reader->Finish();
        fmt::print(
            "slots: one connection kept {} of 1,000 update streams open; the next "
            "player's stream was {}\n",
            open, served ? "served" : "refused");
        for (auto& stream : streams) {
            stream->context.TryCancel();
        }
    }
    {
        auto stub = NewStub(port);
        int made = 0;
        const auto start = Clock::now();
        for (int i = 0; i < 199; ++i) {
            grpc::ClientContext context;
            proto::CreateCharacterResponse response;
            made += stub->CreateCharacter(&context,
                                          velorin::test::MakeCreateRequest(fmt::format("c{}", i)),
                                          &response)
                        .ok();
        }
        const double seconds = Seconds(Clock::now() - start);
        auto next = NewStub(port);
        grpc::ClientContext context;
        proto::CreateCharacterResponse response;
        const grpc::Status status =
            next->CreateCharacter(&context, velorin::test::MakeCreateRequest("next"), &response);
        fmt::print(
            "slots: one connection made {} of 199 characters in {:.1f} s; the next player "
            "{}\n",
            made, seconds,
            status.ok() ? "got a character"
                        : fmt::format("was refused: {}", status.error_message()));
    }
}

void Logging(const Options& options) {
    Attack attack(options);
    const auto fifo = attack.Work().Path() / "output.fifo";
    mkfifo(fifo.c_str(), 0600);
    const int pipe = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int port =
        attack.StartServer("", fifo, [&] { return velorin::test::ListeningPortFromPipe(pipe); });
    // From here on nobody reads the pipe.
    fcntl(pipe, F_SETPIPE_SZ, 4096);
    {
        // A CreateCharacterRequest whose name is not UTF-8.
        const std::string bad_name("\x0a\x02\xff\xfe", 4);
        velorin::test::RawGrpcConnection raw(port);
        std::uint64_t sent = 0;
        while (sent < 1000 && !raw.Closed()) {
            sent += raw.Flood("/proto.VelorinService/CreateCharacter", bad_name,
                              std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto ping = velorin::test::PingFromNewConnection(port, std::chrono::seconds(5));
        attack.Server().Signal(SIGTERM);
        const auto signalled = Clock::now();
        const auto code = attack.Server().WaitForExit(std::chrono::seconds(10));
        fmt::print(
            "logging: output to a pipe nobody reads, {} bad names sent: a new client's Ping "
            "{}; SIGTERM {}\n",
            sent, DescribePing(ping),
            code ? fmt::format("ended it in {:.1f} s", Seconds(Clock::now() - signalled))
                 : std::string("did not end it within 10 s"));
    }
    close(pipe);
}

Options Parse(int argc, char** argv) {
    Options options;
    velorin::server::CommandLine line(argc, argv);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--server") {
            options.server = line.Value();
        } else if (option == "--world") {
            options.world = line.Value();
        } else if (option == "--seconds") {
            options.seconds = std::stod(line.Value());
        } else if (option.rfind("--", 0) != 0) {
            options.attacks.push_back(option);
        } else {
            throw std::invalid_argument(
                "usage: velorin_server_attacks [--server PATH] [--world FILE] [--seconds S] "
                "[memory|descriptors|speed|slots|logging...]");
        }
    }
    if (options.attacks.empty()) {
        options.attacks = {"memory", "descriptors", "speed", "slots", "logging"};
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    try {
        const Options options = Parse(argc, argv);
        const std::map<std::string, void (*)(const Options&)> attacks = {
            {"memory", Memory},
            {"descriptors", Descriptors},
            {"speed", Speed},
            {"slots", Slots},
            {"logging", Logging}};
        fmt::print("server: {}\n", options.server);
        for (const auto& name : options.attacks) {
            const auto found = attacks.find(name);
            if (found == attacks.end()) {
                throw std::invalid_argument("unknown attack " + name);
            }
            found->second(options);
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velorin_server_attacks: %s\n", error.what());
        return 1;
    }
}
