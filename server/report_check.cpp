/*
 * Judges one reported motion by three tests in turn: finite components, speed, then distance from
 * the anchor. The first that fails supplies the text returned. Nothing is remembered between
 * calls, so the caller must bring the anchor and the time since it was set.
 */
#include "server/report_check.h"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "client/network/vector_math.h"

namespace velorin::server {

namespace {

bool IsFinite(const proto::Vector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

}  // namespace

std::optional<std::string> CheckReportedMotion(const proto::Physic& reported,
                                               const proto::Vector3& anchor, double elapsed,
                                               const ServerRules& rules) {
    // Must come first: NaN compares false with everything, so it would pass both limits below.
    if (!IsFinite(reported.position()) || !IsFinite(reported.position_dt())) {
        return "position or velocity is not a finite number";
    }
    const double speed = Length(reported.position_dt());
    if (speed > rules.max_speed()) {
        return fmt::format("speed {} is above {}", speed, rules.max_speed());
    }
    const double moved = Length(reported.position() - anchor);
    // A negative elapsed counts as zero. With a maximum speed of 10, 0.5 s and a tolerance of 1,
    // reach is 6, and exactly 6 still passes.
    const double reach = rules.max_speed() * std::max(elapsed, 0.0) + rules.position_tolerance();
    if (moved > reach) {
        return fmt::format("moved {} in {} s, more than {}", moved, elapsed, reach);
    }
    return std::nullopt;
}

}  // namespace velorin::server
