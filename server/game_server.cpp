#include "server/game_server.h"

#include <chrono>
#include <random>
#include <stdexcept>

#include <fmt/core.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/server_builder.h>

namespace velorin::server {

namespace {

// Requests are small; anything larger is refused by gRPC before it reaches us.
constexpr int kMaxRequestBytes = 16 * 1024;
// How long stopping waits for calls in flight and for clients to hang up before
// it cuts them off. Every call but the streams (which stopping ends itself) is
// answered at once, so this is mostly clients that keep their connection open.
constexpr auto kShutdownGrace = std::chrono::seconds(1);

std::function<double()> SteadyClockFrom(double start) {
    const auto origin = std::chrono::steady_clock::now();
    return [origin, start] {
        return start +
               std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
    };
}

std::uint64_t PickSeed(std::uint64_t seed) {
    if (seed != 0) {
        return seed;
    }
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) | device();
}

}  // namespace

GameServer::GameServer(WorldFile world, GameServerOptions options,
                       std::shared_ptr<spdlog::logger> logger)
    : clock_(options.clock ? options.clock : SteadyClockFrom(world.world().time())),
      world_(world, std::move(logger), PickSeed(options.seed)),
      hub_(static_cast<std::size_t>(world.rules().max_streams())),
      service_(world_, hub_, clock_) {
    grpc::ServerBuilder builder;
    builder.AddListeningPort(
        options.address,
        options.credentials ? options.credentials : grpc::InsecureServerCredentials(), &port_);
    builder.RegisterService(&service_);
    builder.SetMaxReceiveMessageSize(kMaxRequestBytes);
    // A second server on a busy port must fail, not share it.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    // Find connections whose peer vanished without closing them.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, 20000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10000);
    server_ = builder.BuildAndStart();
    if (!server_ || port_ == 0) {
        throw std::runtime_error(fmt::format("could not listen on {}", options.address));
    }
    Tick();
    if (options.tick_automatically) {
        ticker_ = std::thread([this, rate = world.rules().tick_rate()] { TickLoop(rate); });
    }
}

GameServer::~GameServer() {
    Stop();
}

int GameServer::Port() const {
    return port_;
}

void GameServer::Tick() {
    std::lock_guard<std::mutex> lock(tick_mutex_);
    proto::UpdateResponse response;
    world_.With([&](GameWorld& w) {
        w.Step(clock_());
        w.FillSnapshot(response);
    });
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->sequence = ++snapshots_built_;
    bool own_buffer = false;
    grpc::SerializationTraits<proto::UpdateResponse>::Serialize(response, &snapshot->bytes,
                                                                &own_buffer);
    hub_.Publish(std::move(snapshot));
}

void GameServer::TickLoop(double tick_rate) {
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / tick_rate));
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(stop_mutex_);
    while (!stopping_) {
        lock.unlock();
        Tick();
        lock.lock();
        next += period;
        // A late tick does not make the next ones come in a burst.
        next = std::max(next, std::chrono::steady_clock::now());
        stop_changed_.wait_until(lock, next, [this] { return stopping_; });
    }
}

void GameServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(stop_mutex_);
        if (stopped_) {
            return;
        }
        stopping_ = true;
        stopped_ = true;
    }
    stop_changed_.notify_all();
    if (ticker_.joinable()) {
        ticker_.join();
    }
    hub_.Close({grpc::StatusCode::UNAVAILABLE, "the server is stopping"});
    server_->Shutdown(std::chrono::system_clock::now() + kShutdownGrace);
    hub_.WaitUntilEmpty(std::chrono::seconds(5));
    server_->Wait();
}

std::size_t GameServer::StreamCount() const {
    return hub_.StreamCount();
}

std::map<const SnapshotStream*, std::uint64_t> GameServer::DeliveredCounts() const {
    return hub_.DeliveredCounts();
}

std::uint64_t GameServer::SnapshotsBuilt() const {
    std::lock_guard<std::mutex> lock(tick_mutex_);
    return snapshots_built_;
}

}  // namespace velorin::server
