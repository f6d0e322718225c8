// Attacks on what the server holds for its connections: memory, descriptors,
// slots and its output.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "bench/server_attacks/attack.h"
#include "bench/server_attacks/attacks.h"
#include "bench/server_attacks/player.h"
#include "tests/server/hostile_client.h"
#include "tests/server/server_test_util.h"

namespace velorin::attacks {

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

void Resets(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
    Player player(port, "player");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    player.StartCounting();
    std::uint64_t resets = 0;
    bool closed = false;
    const auto start = Clock::now();
    double seconds = 0.0;
    {
        test::RawGrpcConnection flood(port);
        const auto end = start + std::chrono::duration<double>(options.seconds);
        // It reads what the server says, so that it is not taken for a client
        // that stopped reading.
        while (Clock::now() < end && flood.Answer()) {
            resets += flood.Reset("/proto.VelorinService/Ping", std::chrono::milliseconds(20));
        }
        closed = flood.Closed();
        seconds = Seconds(Clock::now() - start);
        // The player's figure covers the flood's whole time, also after a cut-off.
        std::this_thread::sleep_until(end);
    }
    const std::string played = player.Describe();
    const auto ping = test::PingFromNewConnection(port, std::chrono::seconds(5));
    fmt::print(
        "resets: one connection opened and reset {} calls ({:.0f}/s) {}; over {:.0f} s the "
        "player on another connection got {}; a new client's Ping after it {}\n",
        resets, static_cast<double>(resets) / std::max(seconds, 1e-3),
        closed ? fmt::format("until the server cut it off after {:.1f} s", seconds)
               : fmt::format("for {:.0f} s without being cut off", seconds),
        options.seconds, played, DescribePing(ping));
}

}  // namespace velorin::attacks
