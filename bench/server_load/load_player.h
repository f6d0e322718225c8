#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <grpcpp/security/credentials.h>

namespace velorin::load {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The value the game's client pings with.
inline constexpr std::int32_t kPingValue = 45323;

// What a player has had from the server so far: the snapshots (or frames) and
// their bytes as gRPC hands them over.
struct Counts {
    std::uint64_t snapshots = 0;
    std::uint64_t bytes = 0;
};

// One player of the load on a connection of its own, doing what the game's
// client does on the wire: its stream, a ping, a character that walks over the
// ground at walking speed, a report after every snapshot, and a new character
// when the old one is gone. Every callback runs on gRPC's threads.
class LoadPlayer {
  public:
    virtual ~LoadPlayer() = default;
    virtual void Start() = 0;
    // Ends the stream and waits until gRPC is done with the player.
    virtual void Stop() = 0;
    virtual Counts GetCounts() const = 0;
    virtual bool IsWalking() const = 0;
    virtual bool IsStreaming() const = 0;
};

struct PlayerSetup {
    std::shared_ptr<grpc::ChannelCredentials> credentials;
    std::string address;
    std::string name;
    std::uint64_t seed = 0;
};

// On VelorinService: the Update stream, and a ReportInGame call after each
// snapshot, the next read waiting for its answer. Snapshots are counted, not
// parsed, but for the few a new character needs to find where it was dropped.
std::unique_ptr<LoadPlayer> MakeServicePlayer(const PlayerSetup& setup);
// On the play stream: frames turned back into the world as the client does,
// a report up the stream after each.
std::unique_ptr<LoadPlayer> MakePlayStreamPlayer(const PlayerSetup& setup);

}  // namespace velorin::load
