#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <grpcpp/support/status.h>
#include <spdlog/common.h>

#include "proto/velorin_service.pb.h"
#include "server/world/in_flight.h"
#include "server/world/report_check.h"
#include "server/world/world_counts.h"
#include "server/world/world_file.pb.h"

namespace velorin::server {

class TickSnapshot;

// Who a character belongs to: the key that alone may report it and whose view
// centres on it (its connection, or a play stream of the connection), and the
// connection and the address whose shares it counts against (none when
// empty), and the protocol it was made on.
struct CharacterOwner {
    std::string key;
    std::string connection;
    std::string address;
    Protocol protocol = Protocol::kService;
};

// A line for the server's log about something that happened in the world.
struct WorldLogLine {
    spdlog::level::level_enum level = spdlog::level::info;
    std::string text;
};

// What has happened in a world since it began, as of one moment.
struct WorldStatistics {
    std::uint64_t joins = 0;
    std::uint64_t elements_eaten = 0;
    std::uint64_t characters_eaten = 0;
    std::uint64_t deaths = 0;
    std::uint64_t victories = 0;
    std::uint64_t leaves = 0;
    // Reports of the players' own characters, and those whose motion was
    // refused (for any ReportRefusal but kNotOwner).
    std::uint64_t reports = 0;
    std::uint64_t refused_reports = 0;
};

// The game's rules on the server's copy of the world. Not thread-safe: the server
// takes one lock around every call. Times are the server clock in seconds.
//
// The rules, every number from the world file:
// - A character is made with start_mass at drop_height above a random point of the
//   earth and is sent as STATUS_LOADING, so that its client takes the server's
//   copy, until a report of its motion is accepted.
// - Its radius is rules.radius_scale * cbrt(mass), for food too.
// - Between reports the server moves every living character itself: gravity of
//   the ground elements, then ground contact, as clients predict it.
// - A report's position and velocity replace the server's copy when plausible
//   (CheckReportedMotion: bounds by state, and a distance allowed that grows
//   with time, not with the number of reports); otherwise the server keeps its
//   copy, spends its own glide since the last anchor from the allowance, and
//   sends the copy with STATUS_LOADING again. Until its client can have applied
//   that copy, its reports are neither taken nor refused (MadeBeforeCorrection).
//   Mass and radius never come from a report, and only
//   the player who made a character may report it. No step of the server's own physics leaves a
//   body that is not finite.
// - A reported hit is eaten only when the spheres touch on the server (within
//   rules.contact_tolerance): a food element, or a living character of another
//   connection not heavier than the eater, which dies. A bite adds min(its mass, max_upgrade_grow)
//   to the eater's growth to come, which turns into mass at eat_speed per second.
// - living_cost is taken from the mass every second; mass 1 or less is death (the
//   mass stays 1 and the character STATUS_DEAD); mass at victory_size is victory.
//   Dead and victorious characters leave the world after rules.end_linger seconds;
//   their names are free again at once.
// - A boost reported while the boost waits starts it for effect_duration seconds
//   and costs penalty mass; a cooldown of cooldown_duration seconds follows. A
//   report says it boosts by SPECIAL_STATE_ACTIVE, or by a plausible speed of at
//   least 95 % of boost_speed on the ground.
// - A character without a report for disconnection_timeout seconds leaves.
// - Eaten food reappears at a random point where a character can touch it
//   (CanTouchFood) after food.respawn_delay seconds.
class GameWorld {
  public:
    // Throws std::runtime_error when the file does not pass CheckWorldFile.
    GameWorld(WorldFile file, std::uint64_t seed);

    const proto::PlayerParameter& GetPlayerParameter() const;
    const ServerRules& GetRules() const;
    // Time of the last step (the world file's time before the first).
    double GetTime() const;

    // OK, or INVALID_ARGUMENT for a bad name or colour, ALREADY_EXISTS for the name
    // of a living character or of an element, RESOURCE_EXHAUSTED when the world,
    // the connection's share or the address's share is full. owner identifies
    // the caller's connection, which alone may report the character; address is
    // where the connection comes from, whose share it counts against (none when
    // empty).
    grpc::Status CreateCharacter(const proto::CreateCharacterRequest& request,
                                 const CharacterOwner& owner, double now);
    // The same for a character that belongs to its connection.
    grpc::Status CreateCharacter(const proto::CreateCharacterRequest& request,
                                 const std::string& owner, double now,
                                 const std::string& address = {});
    // OK when the report was taken or ignored (no name yet, a dead character, an
    // implausible motion the server overrides, a motion made before its client
    // saw the server's last correction); NOT_FOUND for an unknown character;
    // PERMISSION_DENIED for another player's character, which is left alone.
    // timing tells when the client made it (MadeBeforeCorrection).
    grpc::Status Report(const proto::ReportInGameRequest& report, const std::string& owner,
                        double now, const ReportTiming& timing = {});
    // Advances the world to now.
    void Step(double now);
    // From now on CreateCharacter answers UNAVAILABLE: the server is stopping.
    void StopTakingCharacters();
    // The world for the update streams, each character with its owner. The
    // tick's sequence numbers the snapshots that carry corrections.
    void FillTick(TickSnapshot& tick);

    std::optional<proto::Character> FindCharacter(const std::string& name) const;
    // A present element (food or ground) of that name.
    std::optional<proto::Element> FindElement(const std::string& name) const;
    std::size_t CharacterCount() const;
    WorldStatistics GetStatistics() const;
    // The same as they are counted: readable from any thread without the
    // world's lock, for as long as the world lives.
    const WorldCounts& Counts() const;
    // The log lines of joins, deaths, victories and leaves since the last call.
    // They wait here so that whoever holds the world's lock never writes a log.
    std::vector<WorldLogLine> TakeLog();

  private:
    enum class Life { kAlive, kDead, kVictorious };

    struct Player {
        proto::Character character;
        std::string owner;
        std::string connection;
        std::string address;
        Protocol protocol = Protocol::kService;
        Life life = Life::kAlive;
        double ended_at = 0.0;
        // Its creation's time until its first report.
        double last_report = 0.0;
        bool reported = false;
        // Where the server last placed the character or accepted a report, and
        // what its reports may still do from there.
        proto::Vector3 anchor;
        MotionHistory motion;
        // Sent as STATUS_LOADING until a report is accepted.
        bool loading = true;
        // The last refusal's, until a report is accepted; and the latest tick
        // the client said it had applied.
        std::optional<Correction> correction;
        std::uint64_t latest_claim = 0;
        // Its connection's round trip as of its last report (at most
        // kMostRoundTrip), and on VelorinService its reports' spacing.
        double round_trip = 0.0;
        ReportSpacing spacing;
        // This character's, never another's (TickSnapshot's identities).
        std::uint64_t identity = 0;
        double growth_to_come = 0.0;
    };

    struct Food {
        proto::Element element;
        bool present = true;
        double respawn_at = 0.0;
        // This placement's: an element placed again is another thing.
        std::uint64_t identity = 0;
    };

    // A new identity of a kind (TickSnapshot's): kinds never share one.
    enum class Kind : std::uint64_t { kGround = 1, kFood = 2, kCharacter = 3 };
    std::uint64_t NewIdentity(Kind kind);

    double RadiusOf(double mass) const;
    proto::Vector3 RandomPointAboveEarth(double height);
    // How far beyond the spheres' radii a character reaches food: a jump's
    // height on the earth and the contact tolerance.
    double FoodReach() const;
    // Somewhere a character can touch it, or, when no such place is found,
    // not present until the respawn delay has passed.
    void PlaceFood(Food& food, double now);
    void Eat(Player& eater, const std::string& hit, double now);
    bool IsBoosting(const proto::ReportInGameRequest& report, bool refused) const;
    void StartBoost(Player& player);
    void StepBoost(proto::SpecialEffectParameter& boost, double dt) const;
    // True when the step leaves the character on the ground.
    bool StepPhysics(Player& player, double dt) const;
    void SetMass(Player& player, double mass) const;
    void Kill(Player& player, double now, const std::string& cause);
    bool IsElementName(const std::string& name) const;
    void Log(std::string text);

    WorldFile file_;
    std::mt19937_64 random_;
    std::vector<proto::Element> ground_;
    proto::Element earth_;
    std::vector<Food> food_;
    double food_reach_ = 0.0;
    std::map<std::string, std::size_t, std::less<>> food_index_;
    std::map<std::string, Player, std::less<>> players_;
    double time_ = 0.0;
    // The sequence of the last tick filled.
    std::uint64_t last_tick_ = 0;
    WorldCounts counts_;
    bool taking_characters_ = true;
    std::vector<WorldLogLine> log_;
    std::uint64_t log_dropped_ = 0;
    std::uint64_t next_serial_ = 0;
};

}  // namespace velorin::server
