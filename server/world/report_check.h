#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "proto/world_parameter.pb.h"
#include "server/world/world_file.pb.h"

namespace velorin::server {

// How far a character may still move by its reports. The distance grows with
// time, never with the number of reports: it comes back at max_speed per second
// plus the whole position_tolerance per kToleranceWindow seconds, and builds up
// to at most what kMostElapsed seconds at max_speed and the tolerance give. Each
// accepted report spends what it moved.
struct MotionAllowance {
    // Seconds of motion the allowance builds up to, and over which the position
    // tolerance comes back once spent.
    static constexpr double kMostElapsed = 1.0;
    static constexpr double kToleranceWindow = 1.0;

    // World units the next report may move, as of time.
    double reach = 0.0;
    double time = 0.0;

    // What a character the server has just placed may move: the tolerance.
    static MotionAllowance Fresh(const ServerRules& rules, double now);
    // Brought up to now, at max_speed.
    void Refill(const ServerRules& rules, double now);
    // Brought up to now at speed (at most max_speed): the fastest the
    // character's state lets it move.
    void Refill(const ServerRules& rules, double speed, double now);
    // The server moved the character itself (a refused report's glide): that
    // motion is spent as a report's would be, so a refusal gains nothing.
    void Spend(double distance);
};

// What the server remembers of a character's motion between its reports.
struct MotionHistory {
    MotionAllowance allowance;
    // Last time the character was on the ground, by an accepted report or the
    // server's own physics (or was placed).
    double grounded_at = 0.0;
    // How high the server placed it, until it first lands: at once when its
    // client reports it on the ground, else a window of reports in flight
    // after the server's own copy landed (landed_at), as a client far away
    // still reports the drop it saw.
    double placed_height = 0.0;
    double landed_at = std::numeric_limits<double>::infinity();

    static MotionHistory Placed(const ServerRules& rules, double height, double now);
    // The server's own physics put it on the ground at now.
    void LandedByServer(double now);
    // The height it was placed at, as of now for a client round_trip away (0
    // once that is over).
    double PlacedHeight(double now, double round_trip) const;
};

// A character's own figures the checks need.
struct ReportedBody {
    const proto::Physic& reported;
    double radius = 0.0;
};

// Why the server refused a report, as its metrics count refusals. A check of
// the motion refuses for the first four; only the character's own player may
// report it at all.
enum class ReportRefusal {
    // A speed above what max_speed or the character's state allows.
    kSpeed,
    // Higher above the ground than a jump or the server's drop reaches.
    kHeight,
    // Where the character cannot be: inside a ground element, further than
    // the allowance reaches, or in the air longer than a jump lasts.
    kPosition,
    // A component of the position or the velocity that is not a finite number.
    kNotFinite,
    kNotOwner,
};
inline constexpr std::size_t kReportRefusals =
    static_cast<std::size_t>(ReportRefusal::kNotOwner) + 1;

// A refused motion: why, as counted and as said.
struct MotionRefusal {
    ReportRefusal cause = ReportRefusal::kPosition;
    std::string text;
};

// Why a reported position and velocity cannot be true, or nothing when they can:
// every component finite, the speed at most rules.max_speed, the position
// outside every ground element; then by state (MotionLimits): on the ground,
// the speed along it at most a boost's (the game's client boosts whenever the
// boost input is held, whatever the server's boost state) and away from it at
// most a jump's; in the air, the
// height, the time since it left the ground and the speed at most what a jump
// or the server's drop gives under the ground's gravity (the time in the air
// also a round_trip longer: a client that far away sees its character placed
// and corrected that much later). Last, the position
// within the allowance (brought up to now at the state's speed) of anchor, the
// position the server last placed or accepted. Only a plainly passed check
// passes: a comparison with a number that is not one refuses. An accepted
// motion is spent from the allowance and recorded in history.
std::optional<MotionRefusal> CheckReportedMotion(
    const ReportedBody& body, const proto::Vector3& anchor,
    const std::vector<proto::Element>& ground, MotionHistory& history, double now,
    const ServerRules& rules, const proto::PlayerParameter& player, double round_trip = 0.0);

}  // namespace velorin::server
