#pragma once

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
    // Brought up to now.
    void Refill(const ServerRules& rules, double now);
};

// Why a reported position and velocity cannot be true, or nothing when they can:
// every component finite, the speed at most rules.max_speed, the position
// outside every ground element, and within the allowance (brought up to now)
// of anchor, the position the server last placed or accepted. Only a plainly
// passed check passes: a comparison with a number that is not one refuses. An
// accepted motion is spent from the allowance.
std::optional<std::string> CheckReportedMotion(const proto::Physic& reported,
                                               const proto::Vector3& anchor,
                                               const std::vector<proto::Element>& ground,
                                               MotionAllowance& allowance, double now,
                                               const ServerRules& rules);

}  // namespace velorin::server
