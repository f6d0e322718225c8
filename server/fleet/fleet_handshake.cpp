/*
 * Tells the SDK on a local port how the server is doing, from a thread of its own. Each round of
 * Run sends Ready until it is taken, and from then on Health when the world has ticked and the
 * player count when it has changed. EndThread stops the rounds, and Shutdown sends its own message
 * after that.
 */
#include "server/fleet/fleet_handshake.h"

#include <utility>

#include <fmt/core.h>

#include "server/fleet/sdk_http.h"

namespace velorin::server {

namespace {

// How long one request to the sidecar may take: it is on the same machine.
constexpr std::chrono::milliseconds kRequestLimit{1000};
constexpr char kCounterPath[] = "/v1beta1/counters/players";

}  // namespace

// Takes digits only, so a sign or a space gives nothing. The size is tested before each further
// digit, which keeps a long text from overflowing: "700001" stops at its sixth digit, while
// "70000" is caught by the test after the loop.
std::optional<int> ParseSdkPort(const char* value) {
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    long port = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || port > 65535) {
            return std::nullopt;
        }
        port = port * 10 + (*c - '0');
    }
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return static_cast<int>(port);
}

// The thread may run before the constructor returns, so the members Run reads must be declared
// ahead of thread_. The functions in world are called on that thread.
FleetHandshake::FleetHandshake(int port, FleetWorld world, std::shared_ptr<spdlog::logger> logger,
                               std::chrono::milliseconds period)
    : port_(port),
      world_(std::move(world)),
      logger_(std::move(logger)),
      period_(period),
      thread_([this] { Run(); }) {}

FleetHandshake::~FleetHandshake() {
    EndThread();
}

void FleetHandshake::EndThread() {
    {
        // Set under the mutex so that Run cannot miss the notification between testing stop_ and
        // going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stop_changed_.notify_all();
    // After Shutdown the destructor comes here again and finds nothing to join.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void FleetHandshake::Shutdown() {
    // With the thread ended, no Ready or Health can follow the Shutdown, and failing_, which has
    // no lock, is used by one thread at a time.
    EndThread();
    if (Send("Shutdown", "POST", "/shutdown", "{}")) {
        logger_->info("fleet: told the SDK Shutdown");
    }
}

bool FleetHandshake::Send(const char* what, const std::string& method, const std::string& path,
                          const std::string& json) {
    const SdkAnswer answer = SendToSdk(port_, method, path, json, kRequestLimit);
    // Kept per message, so that only a change is logged: one warning when it starts to fail, one
    // line when it is taken again.
    bool& failing = failing_[what];
    if (!answer.Ok()) {
        if (!failing) {
            logger_->warn("fleet: the SDK on port {} did not take {}: {}", port_, what,
                          answer.Describe());
        }
        failing = true;
        return false;
    }
    if (failing) {
        logger_->info("fleet: the SDK takes {} again", what);
    }
    failing = false;
    return true;
}

void FleetHandshake::ReportPlayers(std::size_t players) {
    const std::string json =
        fmt::format("{{\"count\": \"{}\", \"capacity\": \"{}\"}}", players, world_.capacity);
    const SdkAnswer answer = SendToSdk(port_, "PATCH", kCounterPath, json, kRequestLimit);
    if (answer.status == 404 || answer.status == 501) {
        logger_->info(
            "fleet: the SDK keeps no players counter ({}); the player count is not "
            "reported",
            answer.Describe());
        // Ends the reports for good, as nothing here sets it back.
        counter_kept_ = false;
        return;
    }
    bool& failing = failing_["the player count"];
    if (!answer.Ok()) {
        if (!failing) {
            logger_->warn("fleet: the SDK on port {} did not take the player count: {}", port_,
                          answer.Describe());
        }
        failing = true;
        return;
    }
    failing = false;
    // Stored only on success, so a count that was not taken is sent again next round.
    reported_players_ = players;
}

void FleetHandshake::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        // Unlocked during the requests, so that stop_ can be set while one is waiting.
        lock.unlock();
        if (!ready_) {
            ready_ = Send("Ready", "POST", "/ready", "{}");
            if (ready_) {
                logger_->info("fleet: told the SDK on port {} Ready", port_);
            }
        }
        if (ready_) {
            const std::uint64_t ticks = world_.ticks();
            // A world that has not ticked since the last round sends no Health.
            if (last_ticks_ != ticks) {
                Send("Health", "POST", "/health", "{}");
            }
            last_ticks_ = ticks;
            const std::size_t players = world_.players();
            if (counter_kept_ && reported_players_ != players) {
                ReportPlayers(players);
            }
        }
        lock.lock();
        // The period starts after the requests, and a stop cuts it short.
        stop_changed_.wait_for(lock, period_, [this] { return stop_; });
    }
}

}  // namespace velorin::server
