#include "server/world/report_check.h"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "rules/vector_math.h"

namespace velorin::server {

namespace {

bool IsFinite(const proto::Vector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

double MostReach(const ServerRules& rules) {
    return rules.max_speed() * MotionAllowance::kMostElapsed + rules.position_tolerance();
}

}  // namespace

MotionAllowance MotionAllowance::Fresh(const ServerRules& rules, double now) {
    return {rules.position_tolerance(), now};
}

void MotionAllowance::Refill(const ServerRules& rules, double now) {
    const double elapsed = std::max(now - time, 0.0);
    const double rate = rules.max_speed() + rules.position_tolerance() / kToleranceWindow;
    reach = std::min(reach + rate * elapsed, MostReach(rules));
    time = std::max(time, now);
}

std::optional<std::string> CheckReportedMotion(const proto::Physic& reported,
                                               const proto::Vector3& anchor,
                                               const std::vector<proto::Element>& ground,
                                               MotionAllowance& allowance, double now,
                                               const ServerRules& rules) {
    if (!IsFinite(reported.position()) || !IsFinite(reported.position_dt())) {
        return "position or velocity is not a finite number";
    }
    const double speed = Length(reported.position_dt());
    if (!(speed <= rules.max_speed())) {
        return fmt::format("speed {} is above {}", speed, rules.max_speed());
    }
    for (const proto::Element& element : ground) {
        const proto::Physic& body = element.physic();
        if (!(Length(reported.position() - body.position()) >= body.radius())) {
            return fmt::format("inside {}", element.name());
        }
    }
    allowance.Refill(rules, now);
    const double moved = Length(reported.position() - anchor);
    if (!(moved <= allowance.reach)) {
        return fmt::format("moved {}, more than the {} allowed", moved, allowance.reach);
    }
    allowance.reach -= moved;
    return std::nullopt;
}

}  // namespace velorin::server
