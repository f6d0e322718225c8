#include "server/world/report_check.h"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "rules/vector_math.h"
#include "server/world/in_flight.h"
#include "server/world/motion_bounds.h"

namespace velorin::server {

namespace {

bool IsFinite(const proto::Vector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

double MostReach(const ServerRules& rules, double speed) {
    return speed * MotionAllowance::kMostElapsed + rules.position_tolerance();
}

// A body this close to the ground touches it: the client puts a grounded body
// exactly on the surface, with the radius of the mass it last heard of.
// Round trips a far client's time in the air may exceed a jump's.
constexpr double kAirRoundTrips = 1.0;

double GroundSlack(const ServerRules& rules) {
    return 0.25 + rules.contact_tolerance();
}

}  // namespace

MotionAllowance MotionAllowance::Fresh(const ServerRules& rules, double now) {
    return {rules.position_tolerance(), now};
}

void MotionAllowance::Refill(const ServerRules& rules, double now) {
    Refill(rules, rules.max_speed(), now);
}

void MotionAllowance::Refill(const ServerRules& rules, double speed, double now) {
    speed = std::min(speed, rules.max_speed());
    const double elapsed = std::max(now - time, 0.0);
    const double rate = speed + rules.position_tolerance() / kToleranceWindow;
    // What was built up at a faster state's speed stays until it is spent.
    reach = std::max(reach, std::min(reach + rate * elapsed, MostReach(rules, speed)));
    time = std::max(time, now);
}

void MotionAllowance::Spend(double distance) {
    reach = std::max(0.0, reach - distance);
}

void MotionHistory::LandedByServer(double now) {
    grounded_at = now;
    landed_at = std::min(landed_at, now);
}

double MotionHistory::PlacedHeight(double now, double round_trip) const {
    return now <= landed_at + InFlightWindow(round_trip) ? placed_height : 0.0;
}

MotionHistory MotionHistory::Placed(const ServerRules& rules, double height, double now) {
    MotionHistory history;
    history.allowance = MotionAllowance::Fresh(rules, now);
    history.grounded_at = now;
    history.placed_height = height;
    return history;
}

std::optional<MotionRefusal> CheckReportedMotion(
    const ReportedBody& body, const proto::Vector3& anchor,
    const std::vector<proto::Element>& ground, MotionHistory& history, double now,
    const ServerRules& rules, const proto::PlayerParameter& player, double round_trip) {
    const proto::Physic& reported = body.reported;
    if (!IsFinite(reported.position()) || !IsFinite(reported.position_dt())) {
        return MotionRefusal{ReportRefusal::kNotFinite,
                             "position or velocity is not a finite number"};
    }
    const proto::Vector3& velocity = reported.position_dt();
    const double speed = Length(velocity);
    const GroundPlace place = PlaceAboveGround(reported.position(), body.radius, ground);
    const MotionLimits limits =
        LimitsFor(player, rules, history.PlacedHeight(now, round_trip), place);
    const bool grounded = place.height <= GroundSlack(rules);
    // Brought up to now before anything can refuse: a refusal spends the
    // server's own glide from it (MotionAllowance::Spend).
    history.allowance.Refill(rules, grounded ? limits.ground_speed : limits.SpeedAt(0.0), now);
    if (!(speed <= rules.max_speed())) {
        return MotionRefusal{ReportRefusal::kSpeed,
                             fmt::format("speed {} is above {}", speed, rules.max_speed())};
    }
    for (const proto::Element& element : ground) {
        const proto::Physic& solid = element.physic();
        if (!(Length(reported.position() - solid.position()) >= solid.radius())) {
            return MotionRefusal{ReportRefusal::kPosition,
                                 fmt::format("inside {}", element.name())};
        }
    }
    if (grounded) {
        const double away = Dot(velocity, place.up);
        const double along = Length(velocity - place.up * away);
        if (!(along <= limits.ground_speed)) {
            return MotionRefusal{
                ReportRefusal::kSpeed,
                fmt::format("speed {:.3g} along the ground is above the {:.3g} allowed", along,
                            limits.ground_speed)};
        }
        // A walk across gravity's up leaves a slope (a hill's side) as fast as
        // the slope is steep.
        const double slope = Length(Cross(place.up, place.gravity_up));
        const double most_away = limits.takeoff_speed + limits.ground_speed * std::min(slope, 1.0);
        if (!(away <= most_away)) {
            return MotionRefusal{
                ReportRefusal::kSpeed,
                fmt::format("speed {:.3g} off the ground is above the {:.3g} of a jump", away,
                            most_away)};
        }
    } else {
        if (!(place.height <= limits.height)) {
            return MotionRefusal{
                ReportRefusal::kHeight,
                fmt::format("{:.3g} above the ground, higher than the {:.3g} a jump reaches",
                            place.height, limits.height)};
        }
        const double airborne = now - history.grounded_at;
        // A client far away leaves the ground, and sees its character
        // placed or corrected, later than the server's copy has it.
        const double most_air =
            limits.air_time + kAirRoundTrips * std::min(round_trip, kMostRoundTrip);
        if (!(airborne <= most_air)) {
            return MotionRefusal{
                ReportRefusal::kPosition,
                fmt::format("in the air for {:.3g} s, longer than the {:.3g} s a jump lasts",
                            airborne, most_air)};
        }
        const double most = limits.SpeedAt(place.height);
        if (!(speed <= most)) {
            return MotionRefusal{
                ReportRefusal::kSpeed,
                fmt::format("speed {:.3g} is above the {:.3g} a jump or a fall gives there", speed,
                            most)};
        }
    }
    const double moved = Length(reported.position() - anchor);
    if (!(moved <= history.allowance.reach)) {
        return MotionRefusal{
            ReportRefusal::kPosition,
            fmt::format("moved {}, more than the {} allowed", moved, history.allowance.reach)};
    }
    history.allowance.reach -= moved;
    if (grounded) {
        history.grounded_at = now;
        history.placed_height = 0.0;
    }
    return std::nullopt;
}

}  // namespace velorin::server
