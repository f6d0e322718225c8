#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/grpcpp.h>

#include "bench/server_attacks/attack.h"
#include "proto/velorin_service.grpc.pb.h"

namespace velorin::attacks {

// A player on a connection of its own to host (an IPv4 or IPv6 literal) from
// source (a loopback address; empty for the system's choice),
// playing as the game's client does: it keeps its update stream open, counts
// the snapshots it gets each second and reports its character where the server
// has it after each one.
class Player {
  public:
    Player(int port, const std::string& name, const std::string& source = "127.0.0.2",
           const std::string& host = "127.0.0.1");
    // Roots a TLS player trusts.
    struct Tls {
        std::string authority_pem;
    };
    // Over TLS to "localhost" (from the system's choice of address: gRPC's
    // secure channels pick their own sockets).
    Player(int port, const std::string& name, const Tls& tls);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Forgets the seconds counted so far.
    void StartCounting();
    // Snapshots it got in each whole second since StartCounting.
    std::vector<int> SnapshotsPerSecond();
    // "30/s (slowest second 29)", or what went wrong.
    std::string Describe();

    // How long a Ping on the player's connection takes now.
    std::string PingNow();

  private:
    void Play(const std::string& name);

    std::unique_ptr<proto::VelorinService::Stub> stub_;
    std::string name_;
    grpc::ClientContext stream_context_;
    std::unique_ptr<grpc::ClientReader<proto::UpdateResponse>> reader_;
    std::mutex mutex_;
    Clock::time_point counting_since_;
    std::vector<int> per_second_;
    std::string failure_;
    std::thread thread_;
};

}  // namespace velorin::attacks
