#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "client/network/velorin_client.h"
#include "client/play/control_step.h"
#include "client/play/input_acquisition.h"

namespace velorin::bot {

struct BotStatistics {
    // Characters created, deaths and victories seen.
    int lives = 0;
    int deaths = 0;
    int victories = 0;
    double heaviest = 0.0;
};

// A headless player on the client's network code, control step and world
// prediction: it connects, pings for the rules, creates its character, walks
// toward the nearest food, jumps and boosts now and then (by pressing the keys
// and the button a player would), eats what it touches, and makes a new character
// after death or victory. A lost connection is made again.
class Bot {
  public:
    Bot(std::string server, bool ssl, std::string name, std::uint64_t seed);
    ~Bot();
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    // One frame at now (seconds of a monotonic clock). A frame waits for at most
    // one call to the server. Throws when the client cannot be made (TLS roots
    // missing).
    void Step(double now);

    // Plays over VelorinService alone from the next connection on.
    void UseVelorinServiceOnly() { velorin_service_only_ = true; }
    // Called with each snapshot its client takes, from the client's task.
    void SetSnapshotObserver(std::function<void(const proto::UpdateResponse&)> observer) {
        snapshot_observer_ = std::move(observer);
    }

    const std::string& Name() const { return name_; }
    // The client it plays with now, for an observer to look into (null while
    // it has none); a lost connection brings another.
    VelorinClient* Client() { return client_.get(); }
    const BotStatistics& Statistics() const { return statistics_; }
    // True while its character is in the world.
    bool IsPlaying() const;

  private:
    enum class Phase { kConnect, kPing, kCreate, kPlay };

    void Connect(double now);
    void Ping(double now);
    void Create(double now);
    void Play(double now);
    // Presses and releases the bot's keys for this frame and runs the control step.
    void Steer(const proto::Character& own, double now);
    void EndLife(double now);
    void Retry(Phase phase, double now);

    std::string server_;
    bool ssl_;
    std::string name_;
    std::mt19937_64 random_;
    std::unique_ptr<VelorinClient> client_;
    bool velorin_service_only_ = false;
    std::function<void(const proto::UpdateResponse&)> snapshot_observer_;
    Phase phase_ = Phase::kConnect;
    double wait_until_ = 0.0;
    double now_ = 0.0;
    double boost_until_ = 0.0;
    double last_steer_ = 0.0;
    InputAcquisition input_;
    StepClock step_clock_{[this] { return now_; }};
    BotStatistics statistics_;
};

}  // namespace velorin::bot
