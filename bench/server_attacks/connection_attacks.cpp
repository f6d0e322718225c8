// Attacks on what the server holds for its connections: memory (over IPv4 and
// IPv6), descriptors, slots and its output.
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

namespace {

struct UnreadFlood {
    std::uint64_t start = 0;
    std::uint64_t peak = 0;
    std::uint64_t calls = 0;
    bool closed = false;
    std::optional<double> worst_ping = 0.0;
};

// One connection to host starts Ping calls as fast as it can and never reads,
// for seconds; with ping_others, a new client pings from another address every second.
UnreadFlood FloodUnread(Attack& attack, int port, const std::string& host, double seconds,
                        bool ping_others) {
    const pid_t pid = attack.Server().Pid();
    UnreadFlood flood;
    flood.start = test::ResidentBytes(pid).value_or(0);
    flood.peak = flood.start;
    proto::PingRequest ping;
    ping.set_value(1);
    const std::string message = ping.SerializeAsString();
    test::RawGrpcConnection connection(port, host);
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto next_ping = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < end && !connection.Closed()) {
        flood.calls +=
            connection.Flood("/proto.VelorinService/Ping", message, std::chrono::milliseconds(100));
        const auto rss = test::ResidentBytes(pid);
        if (!rss) {
            break;
        }
        flood.peak = std::max(flood.peak, *rss);
        if (ping_others && Clock::now() >= next_ping && flood.worst_ping) {
            const auto answered =
                test::PingFromNewConnection(port, std::chrono::seconds(5), "127.0.0.3");
            flood.worst_ping =
                answered ? std::optional(std::max(*flood.worst_ping, *answered)) : std::nullopt;
            next_ping = Clock::now() + std::chrono::seconds(1);
        }
    }
    flood.closed = connection.Closed();
    return flood;
}

}  // namespace

void Memory(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
    const UnreadFlood flood = FloodUnread(attack, port, "127.0.0.1", options.seconds, true);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const auto after = test::ResidentBytes(attack.Server().Pid());
    fmt::print(
        "memory: {:.0f} MiB at start, peak {:.0f} MiB while one connection wrote {} calls in "
        "{:.0f} s{}; {} 10 s after it left; a new client's Ping {} at worst\n",
        MiB(flood.start), MiB(flood.peak), flood.calls, options.seconds,
        flood.closed ? " (the server closed the connection)" : "",
        after ? fmt::format("{:.0f} MiB", MiB(*after))
              : fmt::format("the server died ({})",
                            attack.Server().WaitForExit(std::chrono::seconds(1)).value_or(-1)),
        DescribePing(flood.worst_ping));
}

void Ipv6(const Options& options) {
    struct Case {
        const char* listen;
        const char* host;
        const char* what;
        const char* player_source;
    };
    for (const Case& c :
         {Case{"[::1]", "::1", "over IPv6 to [::1]", ""},
          Case{"[::]", "127.0.0.1", "over IPv4 to a dual-stack [::]", "127.0.0.2"}}) {
        Attack attack(options);
        const int port =
            attack.StartServerOn(c.listen, false, "", attack.Work().Path() / "server.txt");
        Player player(port, "player", c.player_source, c.host);
        player.StartCounting();
        const auto end = Clock::now() + std::chrono::duration<double>(options.seconds);
        const UnreadFlood flood = FloodUnread(attack, port, c.host, options.seconds, false);
        std::this_thread::sleep_until(end);
        fmt::print(
            "ipv6: one connection {} wrote {} unread calls in {:.0f} s{}: peak {:.0f} MiB "
            "(from {:.0f}); the player got {}\n",
            c.what, flood.calls, options.seconds,
            flood.closed ? ", until the server cut it off" : " and was never cut off",
            MiB(flood.peak), MiB(flood.start), player.Describe());
    }
}

void Descriptors(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("-n 1024", attack.Work().Path() / "server.txt");
    int opened = 0;
    {
        test::IdleConnections idle(port, 1100);
        opened = idle.Count();
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    const auto closed = Clock::now();
    std::optional<double> answered;
    while (!answered && Clock::now() - closed < std::chrono::seconds(30)) {
        answered = test::PingFromNewConnection(port, std::chrono::seconds(2));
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
        auto next = StubFrom("127.0.0.2", port);
        grpc::ClientContext context;
        auto reader = next->Update(&context, proto::UpdateRequest{});
        proto::UpdateResponse snapshot;
        const bool served = reader->Read(&snapshot);
        context.TryCancel();
        reader->Finish();
        fmt::print(
            "slots: one connection kept {} of 1,000 update streams open; the next "
            "player's stream (from another address) was {}\n",
            open, served ? "served" : "refused");
        for (auto& stream : streams) {
            stream->context.TryCancel();
        }
    }
    {
        // A server of its own: the streams above may have had this address barred.
        Attack fresh(options);
        const int fresh_port = fresh.StartServer("", fresh.Work().Path() / "server.txt");
        auto stub = NewStub(fresh_port);
        int made = 0;
        const auto start = Clock::now();
        for (int i = 0; i < 199; ++i) {
            grpc::ClientContext context;
            proto::CreateCharacterResponse response;
            made += stub->CreateCharacter(&context, test::MakeCreateRequest(fmt::format("c{}", i)),
                                          &response)
                        .ok();
        }
        const double seconds = Seconds(Clock::now() - start);
        auto next = StubFrom("127.0.0.2", fresh_port);
        grpc::ClientContext context;
        proto::CreateCharacterResponse response;
        const grpc::Status status =
            next->CreateCharacter(&context, test::MakeCreateRequest("next"), &response);
        fmt::print(
            "slots: one connection made {} of 199 characters in {:.1f} s; the next player "
            "(from another address) {}\n",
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
        attack.StartServer("", fifo, [&] { return test::ListeningPortFromPipe(pipe); });
    // From here on nobody reads the pipe.
    fcntl(pipe, F_SETPIPE_SZ, 4096);
    {
        // A CreateCharacterRequest whose name is not UTF-8.
        const std::string bad_name("\x0a\x02\xff\xfe", 4);
        test::RawGrpcConnection raw(port);
        std::uint64_t sent = 0;
        while (sent < 1000 && !raw.Closed()) {
            sent += raw.Flood("/proto.VelorinService/CreateCharacter", bad_name,
                              std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto ping = test::PingFromNewConnection(port, std::chrono::seconds(5), "127.0.0.2");
        attack.Server().Signal(SIGTERM);
        const auto signalled = Clock::now();
        const auto code = attack.Server().WaitForExit(std::chrono::seconds(10));
        fmt::print(
            "logging: output to a pipe nobody reads, {} bad names sent: a new client's Ping "
            "from another address "
            "{}; SIGTERM {}\n",
            sent, DescribePing(ping),
            code ? fmt::format("ended it in {:.1f} s", Seconds(Clock::now() - signalled))
                 : std::string("did not end it within 10 s"));
    }
    close(pipe);
}

}  // namespace velorin::attacks
