// What one address can take from everyone else: characters and update streams
// from many connections, idle connections that hold the descriptors, and a
// connection that comes back on a player's address and port after it left.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <grpcpp/create_channel_posix.h>

#include "bench/server_attacks/attack.h"
#include "bench/server_attacks/attacks.h"
#include "rules/vector_math.h"
#include "tests/server/hostile_client.h"
#include "tests/server/server_test_util.h"

namespace velorin::attacks {

namespace {

std::string Describe(const grpc::Status& status) {
    return status.ok() ? "succeeded" : "was refused: " + status.error_message();
}

// The newest position of a character of that name in the whole world a
// characterless update stream gets.
class Watcher {
  public:
    Watcher(int port, std::string name)
        : stub_(StubFrom("127.0.0.3", port)), name_(std::move(name)) {
        reader_ = stub_->Update(&context_, proto::UpdateRequest{});
        thread_ = std::thread([this] {
            proto::UpdateResponse snapshot;
            while (reader_->Read(&snapshot)) {
                for (const auto& character : snapshot.characters()) {
                    if (character.name() == name_) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        position_ = character.physic().position();
                    }
                }
            }
        });
    }
    ~Watcher() {
        context_.TryCancel();
        thread_.join();
    }
    std::optional<proto::Vector3> Position() {
        std::lock_guard<std::mutex> lock(mutex_);
        return position_;
    }

  private:
    std::unique_ptr<proto::VelorinService::Stub> stub_;
    std::string name_;
    grpc::ClientContext context_;
    std::unique_ptr<grpc::ClientReader<proto::UpdateResponse>> reader_;
    std::mutex mutex_;
    std::optional<proto::Vector3> position_;
    std::thread thread_;
};

}  // namespace

void Shares(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
    {
        std::vector<std::unique_ptr<proto::VelorinService::Stub>> stubs;
        int made = 0;
        for (int i = 0; i < 50; ++i) {
            stubs.push_back(NewStub(port));
            for (int k = 0; k < 4; ++k) {
                grpc::ClientContext context;
                proto::CreateCharacterResponse response;
                made += stubs.back()
                            ->CreateCharacter(&context,
                                              test::MakeCreateRequest(fmt::format("c{}-{}", i, k)),
                                              &response)
                            .ok();
            }
        }
        auto newcomer = StubFrom("127.0.0.2", port);
        grpc::ClientContext context;
        proto::CreateCharacterResponse response;
        const grpc::Status status =
            newcomer->CreateCharacter(&context, test::MakeCreateRequest("newcomer"), &response);
        fmt::print(
            "shares: 50 connections from one address made {} of 200 characters; a newcomer from "
            "another address {}\n",
            made, Describe(status));
    }
    {
        const std::string request = proto::UpdateRequest{}.SerializeAsString();
        std::vector<std::unique_ptr<test::RawGrpcConnection>> connections;
        for (int i = 0; i < 250; ++i) {
            try {
                connections.push_back(
                    std::make_unique<test::RawGrpcConnection>(port, "127.0.0.1", "127.0.0.5"));
            } catch (const std::exception&) {
                break;
            }
            connections.back()->Flood("/proto.VelorinService/Update", request,
                                      std::chrono::milliseconds(5));
            connections.back()->Answer();
        }
        // They read, so that they are not cut off for it, but open no window.
        for (int round = 0; round < 10; ++round) {
            for (auto& connection : connections) {
                connection->Answer();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const auto open = std::count_if(connections.begin(), connections.end(),
                                        [](const auto& c) { return !c->Closed(); });
        auto newcomer = StubFrom("127.0.0.4", port);
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
        auto reader = newcomer->Update(&context, proto::UpdateRequest{});
        proto::UpdateResponse snapshot;
        const bool served = reader->Read(&snapshot);
        const grpc::Status status = served ? grpc::Status::OK : reader->Finish();
        if (served) {
            context.TryCancel();
            reader->Finish();
        }
        fmt::print(
            "shares: 250 connections from another address asked for update streams that never open "
            "their window ({} connections left open); a newcomer's stream from another address "
            "{}\n",
            open, served ? "was served" : Describe(status));
    }
}

void Idle(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("-n 1024", attack.Work().Path() / "server.txt");
    // From many addresses, so that no share of one address stops them.
    std::vector<std::unique_ptr<test::RawGrpcConnection>> idle;
    for (int i = 0; i < 1000; ++i) {
        try {
            idle.push_back(std::make_unique<test::RawGrpcConnection>(
                port, "127.0.0.1", fmt::format("127.0.1.{}", 1 + i % 64)));
        } catch (const std::exception&) {
            break;
        }
    }
    const auto start = Clock::now();
    const double seconds = std::max(options.seconds, 40.0);
    std::optional<double> answered_after;
    std::vector<std::string> held;
    auto next_count = start + std::chrono::seconds(5);
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        for (auto& connection : idle) {
            connection->Answer();
        }
        if (Clock::now() >= next_count) {
            const auto open =
                std::count_if(idle.begin(), idle.end(), [](const auto& c) { return !c->Closed(); });
            held.push_back(fmt::format("{} after {:.0f} s", open, Seconds(Clock::now() - start)));
            next_count += std::chrono::seconds(10);
        }
        if (!answered_after &&
            test::PingFromNewConnection(port, std::chrono::milliseconds(500), "127.0.0.2")) {
            answered_after = Seconds(Clock::now() - start);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::string counts;
    for (const auto& h : held) {
        counts += (counts.empty() ? "" : ", ") + h;
    }
    fmt::print(
        "idle: {} connections from 64 addresses finished their greeting and answered pings "
        "under ulimit -n 1024; open: {}; a newcomer's Ping {}\n",
        idle.size(), counts,
        answered_after ? fmt::format("was first answered after {:.1f} s", *answered_after)
                       : fmt::format("was never answered in {:.0f} s", seconds));
}

void Takeover(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
    Watcher watcher(port, "victim");
    int victim_fd = -1;
    auto victim = StubFrom("127.0.0.2", port, 0, &victim_fd);
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    getsockname(victim_fd, reinterpret_cast<sockaddr*>(&local), &length);
    const int victim_port = ntohs(local.sin_port);
    // Its close resets the connection, so that its address and port are free
    // at once.
    const linger reset{1, 0};
    setsockopt(victim_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    {
        grpc::ClientContext context;
        proto::CreateCharacterResponse response;
        victim->CreateCharacter(&context, test::MakeCreateRequest("victim"), &response);
    }
    std::optional<proto::Vector3> start;
    for (int i = 0; i < 200 && !(start = watcher.Position()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    victim.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto thief = StubFrom("127.0.0.2", port, victim_port);
    if (!thief || !start) {
        fmt::print("takeover: could not connect from the victim's address and port {}\n",
                   victim_port);
        return;
    }
    // Walks the victim's character along the ground at walking speed.
    const proto::Vector3 axis = Normalize(Cross(*start, MakeVector3(0, 0, 1)));
    proto::Vector3 position = *start;
    int taken = 0;
    int denied = 0;
    const int reports = 90;
    for (int i = 0; i < reports; ++i) {
        position = Normalize(position + Normalize(Cross(axis, position)) * 0.25) * Length(position);
        grpc::ClientContext context;
        proto::ReportInGameResponse response;
        const grpc::Status status =
            thief->ReportInGame(&context, test::MakeReport("victim", position), &response);
        taken += status.ok();
        denied += status.error_code() == grpc::StatusCode::PERMISSION_DENIED;
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto end = watcher.Position();
    fmt::print(
        "takeover: a connection from the victim's address and port after the victim left: {} "
        "of {} reports taken, {} refused as another player's; the victim's character moved "
        "{:.1f} units\n",
        taken, reports, denied, end ? Length(*end - *start) : 0.0);
}

}  // namespace velorin::attacks
