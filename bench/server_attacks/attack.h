#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/grpcpp.h>

#include "play_stream/frame_decoder.h"
#include "proto/velorin_play.grpc.pb.h"
#include "proto/velorin_service.grpc.pb.h"
#include "tests/server/child_process.h"
#include "tests/support/temp_dir.h"

namespace velorin::attacks {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d);
double MiB(std::uint64_t bytes);

struct Options {
    std::string server = VELORIN_SERVER_PATH;
    std::string world = "asset/json/server_world.json";
    double seconds = 25.0;
    std::vector<std::string> attacks;
    // What the cheats' runners speak: "service" (proto.VelorinService's calls
    // and Update stream) or "play" (the play stream).
    std::string protocol = "service";
};

// A plain channel of its own to the server on a loopback port.
std::unique_ptr<proto::VelorinService::Stub> NewStub(int port);
// A stub over a connection of its own from source (and source_port, when not
// 0); the socket's descriptor in fd. Newcomers come from another loopback
// address than the attacker, whose address the server may have barred.
std::unique_ptr<proto::VelorinService::Stub> StubFrom(const std::string& source, int port,
                                                      int source_port = 0, int* fd = nullptr);
std::string DescribePing(const std::optional<double>& seconds);

// One attack's server: the given program started afresh on the game's world
// file, insecure, on a loopback port, in a working directory of its own.
class Attack {
  public:
    explicit Attack(const Options& options) : options_(options) {}

    // The server under limits (bash ulimit arguments, or ""), its output to
    // output (a file, or a pipe's path); the port it listens on, 0 when it did
    // not say so.
    int StartServer(const std::string& limits, const std::filesystem::path& output,
                    const std::function<int()>& find_port = {});
    // The same on host ("127.0.0.1", "[::1]", "[::]"), with TLS when tls (a
    // certificate authority of its own, whose certificate Authority() gives).
    int StartServerOn(const std::string& host, bool tls, const std::string& limits,
                      const std::filesystem::path& output);
    const std::string& Authority() const { return authority_pem_; }
    test::ChildProcess& Server() { return *server_; }
    const test::TempDir& Work() const { return work_; }
    int Port() const { return port_; }

  private:
    const Options& options_;
    test::TempDir work_{"velorin-attack"};
    std::unique_ptr<test::ChildProcess> server_;
    int port_ = 0;
    std::string authority_pem_;
};

// A character of its own on a connection of its own, and the server's copy of it
// from what the server sends: on proto.VelorinService, a character made by
// CreateCharacter, reported by ReportInGame and seen on an Update stream; on
// the play stream, all three on one stream.
class Runner {
  public:
    Runner(int port, const std::string& name, const std::string& protocol = "service");
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    std::optional<proto::Character> ServerCopy();
    // Another runner's character, or any other, as this runner last saw it.
    std::optional<proto::Character> Seen(const std::string& name);
    proto::Character WaitForServerCopy();
    void Report(const proto::Vector3& position);
    // The call's status on proto.VelorinService; OK when written to the stream.
    grpc::Status Send(const proto::ReportInGameRequest& report);
    // A second character of this runner's, over what made the first.
    grpc::Status CreateAnother(const std::string& name);
    const std::string& Name() const { return name_; }

  private:
    grpc::Status Create(const std::string& name);
    void ReadUpdates();
    void ReadFrames();
    void Take(const proto::UpdateResponse& world);

    const bool play_;
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<proto::VelorinService::Stub> stub_;
    std::unique_ptr<proto::VelorinPlay::Stub> play_stub_;
    std::string name_;
    grpc::ClientContext stream_context_;
    std::unique_ptr<grpc::ClientReader<proto::UpdateResponse>> reader_;
    std::unique_ptr<grpc::ClientReaderWriter<proto::PlayUp, proto::PlayDown>> play_stream_;
    std::mutex write_mutex_;
    std::mutex mutex_;
    std::condition_variable created_;
    std::optional<proto::Created> last_created_;
    proto::UpdateResponse world_;
    std::optional<proto::Character> server_copy_;
    std::thread thread_;
};

// Runs a cheat for seconds: each report steps step units further along a great
// circle from where the runner stands (the server's copy whenever the server
// refused), every interval. Returns the server's copy's speed in units/s.
double Run(Runner& runner, double step, std::chrono::microseconds interval, double seconds,
           int& reports);

}  // namespace velorin::attacks
