#include "server/game_server.h"

#include <malloc.h>

#include <chrono>
#include <random>
#include <stdexcept>

#include <fmt/core.h>
#include <grpcpp/ext/health_check_service_server_builder_option.h>
#include <grpcpp/resource_quota.h>
#include <grpcpp/server_builder.h>

#include "server/metrics/summary_line.h"

namespace velorin::server {

namespace {

// Requests are small; anything larger is refused by gRPC before it reaches us.
constexpr int kMaxRequestBytes = 16 * 1024;
// HTTP/2 streams (calls) one connection may have open at once: a player has
// one update stream and a call or two; a client that asks for more waits.
constexpr int kMaxStreamsPerConnection = 100;
// Memory gRPC may hold for all connections and calls; past it, it cancels calls
// (the ones of connections that hold the most go first) until it is back under.
constexpr std::size_t kMemoryQuotaBytes = 192u * 1024 * 1024;
// How long stopping waits for calls in flight and for clients to hang up before
// it cuts them off. Every call but the streams (which stopping ends itself) is
// answered at once, so this is mostly clients that keep their connection open.
constexpr auto kShutdownGrace = std::chrono::seconds(1);
constexpr auto kStreamsEndWithin = std::chrono::seconds(2);
// A connection that has not acknowledged a ping within this time is gone (as a
// client that never reads is, whose pile of answers this frees).
constexpr int kKeepaliveTimeMs = 10000;
constexpr int kKeepaliveTimeoutMs = 5000;
constexpr auto kTrimEvery = std::chrono::seconds(5);
constexpr auto kSummaryEvery = std::chrono::minutes(1);

std::function<double()> SteadyClockFrom(double start) {
    const auto origin = std::chrono::steady_clock::now();
    return [origin, start] {
        return start +
               std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
    };
}

ConnectionLimits LimitsOf(const ServerRules& rules) {
    ConnectionLimits limits;
    limits.per_address = rules.max_connections_per_address();
    limits.handshakes_per_address = rules.max_handshakes_per_address();
    limits.first_play = std::chrono::duration_cast<ConnectionLimits::Clock::duration>(
        std::chrono::duration<double>(rules.play_timeout()));
    limits.idle = std::chrono::duration_cast<ConnectionLimits::Clock::duration>(
        std::chrono::duration<double>(rules.idle_timeout()));
    // A player reports once a tick: a fast world allows more calls.
    limits.calls_per_second = std::max(limits.calls_per_second, 4.0 * rules.tick_rate());
    limits.cancels_per_second = std::max(limits.cancels_per_second, 2.0 * rules.tick_rate());
    return limits;
}

WatchLimits WatchLimitsOf(const ServerRules& rules) {
    return {static_cast<std::size_t>(rules.max_watches()),
            static_cast<std::size_t>(rules.max_watches_per_connection()),
            static_cast<std::size_t>(rules.max_watches_per_address())};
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
    : logger_(logger),
      clock_(options.clock ? options.clock : SteadyClockFrom(world.world().time())),
      log_counts_(options.log_counts),
      tick_durations_(1.0 / world.rules().tick_rate()),
      connections_(LimitsOf(world.rules())),
      world_(logger, world, PickSeed(options.seed)),
      hub_(static_cast<std::size_t>(world.rules().max_streams()),
           static_cast<std::size_t>(world.rules().max_streams_per_connection()),
           static_cast<std::size_t>(world.rules().max_streams_per_address())),
      service_(world_, hub_, connections_, clock_,
               [this](const Caller& caller) { CutOff(caller); }),
      play_(world_, hub_, connections_, clock_, LimitsOf(world.rules()).calls_per_second),
      health_(proto::VelorinService::service_full_name(), WatchLimitsOf(world.rules()),
              connections_, [this](const Caller& caller) { CutOff(caller); }),
      listener_(options.address, connections_,
                [logger](const std::string& text) { logger->warn(text); }) {
    // Before anything starts: it may throw.
    if (!options.metrics_address.empty()) {
        metrics_ = std::make_unique<MetricsEndpoint>(options.metrics_address, Counts());
    }
    grpc::ServerBuilder builder;
    // Ours instead of gRPC's, which would serve on threads of its own.
    builder.SetOption(std::make_unique<grpc::HealthCheckServiceServerBuilderOption>(nullptr));
    auto acceptor = builder.experimental().AddExternalConnectionAcceptor(
        grpc::ServerBuilder::experimental_type::ExternalConnectionType::FROM_FD,
        options.credentials ? options.credentials : grpc::InsecureServerCredentials());
    builder.RegisterService(&service_);
    if (options.offer_play_stream) {
        builder.RegisterService(&play_);
    }
    builder.RegisterService(&health_);
    builder.SetMaxReceiveMessageSize(kMaxRequestBytes);
    grpc::ResourceQuota quota("velorin-server");
    quota.Resize(kMemoryQuotaBytes);
    builder.SetResourceQuota(quota);
    builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, kMaxStreamsPerConnection);
    builder.AddChannelArgument(GRPC_ARG_MAX_METADATA_SIZE, kMaxRequestBytes);
    // Find connections whose peer vanished or stopped reading.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, kKeepaliveTimeMs);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, kKeepaliveTimeoutMs);
    // A connection that has not finished its TLS and HTTP/2 greeting by then is
    // closed, so that idle connections do not keep their places.
    builder.AddChannelArgument(
        GRPC_ARG_SERVER_HANDSHAKE_TIMEOUT_MS,
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(LimitsOf(world.rules()).greeting)
                .count()));
    // Clients send small reports, so gRPC has no bandwidth to find out with
    // pings of its own on every connection. channelz stays on: its counts of
    // each connection's streams are how calls opened and reset at once are
    // seen (ServedConnections).
    builder.AddChannelArgument(GRPC_ARG_HTTP2_BDP_PROBE, 0);
    // Every unary call is answered at once and the update streams have no
    // deadline, so gRPC's timer for each call's deadline would only cost.
    builder.AddChannelArgument(GRPC_ARG_ENABLE_DEADLINE_CHECKS, 0);
    queues_ = std::make_unique<CallQueues>(builder, DefaultQueueCount());
    server_ = builder.BuildAndStart();
    if (!server_) {
        throw std::runtime_error(fmt::format("could not serve on {}", options.address));
    }
    service_.Serve(*queues_);
    if (options.offer_play_stream) {
        play_.Serve(*queues_);
    }
    health_.Serve(*queues_);
    queues_->Start();
    health_.SetServing(true);
    listener_.Start(std::move(acceptor));
    Tick();
    if (options.tick_automatically) {
        ticker_ = std::thread([this, rate = world.rules().tick_rate()] { TickLoop(rate); });
    }
}

void GameServer::CutOff(const Caller& caller) {
    if (connections_.CutOff(caller, CutOffCause::kUnreadCalls)) {
        logger_->warn("cut off {}: more calls in flight than a player makes", caller.peer);
    }
}

GameServer::~GameServer() {
    Stop();
}

int GameServer::Port() const {
    return listener_.Port();
}

int GameServer::MostConnections() const {
    return listener_.MostConnections();
}

int GameServer::MetricsPort() const {
    return metrics_ ? metrics_->Port() : 0;
}

ServerCounts GameServer::Counts() const {
    ServerCounts counts;
    counts.world = &world_.Counts();
    counts.connections = &connections_.Counts();
    counts.traffic[static_cast<std::size_t>(Protocol::kService)] = &service_.GetTraffic();
    counts.traffic[static_cast<std::size_t>(Protocol::kPlay)] = &play_.GetTraffic();
    counts.ticks = &tick_durations_;
    counts.log = log_counts_;
    return counts;
}

void GameServer::Tick() {
    std::lock_guard<std::mutex> lock(tick_mutex_);
    const auto started = std::chrono::steady_clock::now();
    auto tick = world_.With([&](GameWorld& w) {
        w.Step(clock_());
        auto built = std::make_shared<TickSnapshot>(++snapshots_built_, w.GetTime(),
                                                    w.GetRules().max_speed());
        w.FillTick(*built);
        return built;
    });
    tick->Finish();
    hub_.Publish(std::move(tick));
    tick_durations_.Observe(std::chrono::steady_clock::now() - started);
}

void GameServer::SummariseEveryMinute(std::chrono::steady_clock::time_point now) {
    if (now < next_summary_) {
        return;
    }
    CountsReading reading = Read(Counts());
    if (next_summary_ != std::chrono::steady_clock::time_point{}) {
        logger_->info(SummaryLine(reading, summarised_));
    }
    summarised_ = std::move(reading);
    next_summary_ = now + kSummaryEvery;
}

void GameServer::TickLoop(double tick_rate) {
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / tick_rate));
    auto next = std::chrono::steady_clock::now();
    auto next_trim = next + kTrimEvery;
    std::unique_lock<std::mutex> lock(stop_mutex_);
    while (!stopping_) {
        lock.unlock();
        Tick();
        SummariseEveryMinute(std::chrono::steady_clock::now());
        if (std::chrono::steady_clock::now() >= next_trim) {
            // Memory freed after a burst (a client that piled up calls) goes back
            // to the system instead of staying with the allocator.
            malloc_trim(0);
            next_trim = std::chrono::steady_clock::now() + kTrimEvery;
        }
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
    health_.SetServing(false);
    world_.With([](GameWorld& w) { w.StopTakingCharacters(); });
    stop_changed_.notify_all();
    if (ticker_.joinable()) {
        ticker_.join();
    }
    listener_.Stop();
    hub_.Close({grpc::StatusCode::UNAVAILABLE, "the server is stopping"});
    hub_.WaitUntilEmpty(kStreamsEndWithin);
    health_.Close({grpc::StatusCode::UNAVAILABLE, "the server is stopping"});
    server_->Shutdown(std::chrono::system_clock::now() + kShutdownGrace);
    server_->Wait();
    queues_->Stop();
    metrics_.reset();
}

std::size_t GameServer::StreamCount() const {
    return hub_.StreamCount();
}

std::map<const LatestStream*, std::uint64_t> GameServer::DeliveredCounts() const {
    return hub_.DeliveredCounts();
}

std::uint64_t GameServer::SnapshotsBuilt() const {
    std::lock_guard<std::mutex> lock(tick_mutex_);
    return snapshots_built_;
}

}  // namespace velorin::server
