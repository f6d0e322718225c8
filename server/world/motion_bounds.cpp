/*
 * Turns a body's position among the ground elements into upper bounds on its motion.
 * PlaceAboveGround measures the nearest surface and the summed pull, LimitsFor turns that place
 * and the rules into speed, height and time limits, and SpeedAt reads those limits to bound speed
 * at one height. Nothing is kept between calls, so limits hold only for the place they were
 * computed from.
 */
#include "server/world/motion_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rules/physics.h"
#include "rules/vector_math.h"

namespace velorin::server {

namespace {

constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// A report leaves its client some time after the moment it describes and waits
// in queues on the way; time in the air is judged on the server's clock.
constexpr double kReportDelay = 0.5;

}  // namespace

GroundPlace PlaceAboveGround(const proto::Vector3& position, double radius,
                             const std::vector<proto::Element>& ground) {
    GroundPlace place;
    // Any finite height beats this start; with no ground elements it stays infinite and up stays
    // zero.
    place.height = kUnbounded;
    proto::Physic probe;
    probe.set_mass(1.0);
    *probe.mutable_position() = position;
    proto::Vector3 pull;
    for (const proto::Element& element : ground) {
        const proto::Physic& body = element.physic();
        const proto::Vector3 from_centre = position - body.position();
        const double height = Length(from_centre) - body.radius() - radius;
        if (height < place.height) {
            place.height = height;
            place.up = Normalize(from_centre);
        }
        // Massless elements still count for height and up, but add no pull.
        if (body.mass() > 0.0) {
            pull = pull + Gravity(body, probe);
        }
        place.planet_radius = std::max(place.planet_radius, body.radius());
    }
    place.gravity = Length(pull);
    place.gravity_up = place.gravity > 0.0 ? pull / -place.gravity : place.up;
    return place;
}

double MotionLimits::SpeedAt(double height_now) const {
    // Negated so that a NaN gravity also counts as unbounded.
    if (!(gravity > 0.0)) {
        return kUnbounded;
    }
    const double takeoff = std::hypot(ground_speed, takeoff_speed);
    // Energy conservation; above the highest point the clamp leaves just the take-off speed.
    return std::sqrt(takeoff * takeoff + 2.0 * gravity * std::max(0.0, height - height_now));
}

MotionLimits LimitsFor(const proto::PlayerParameter& player, const ServerRules& rules,
                       double placed_height, const GroundPlace& place) {
    const double share = 1.0 + rules.motion_tolerance();
    MotionLimits limits;
    limits.ground_speed = share * std::max(player.horizontal_speed(), player.boost_speed());
    limits.takeoff_speed = share * player.vertical_speed();
    limits.gravity = place.gravity;
    if (!(place.gravity > 0.0) || !std::isfinite(place.gravity)) {
        limits.height = kUnbounded;
        limits.air_time = kUnbounded;
        return limits;
    }
    const double g = place.gravity;
    const double rise_and_fall = 2.0 * limits.takeoff_speed / g;
    const double top = limits.takeoff_speed * limits.takeoff_speed / (2.0 * g);
    // Over the jump the ground curves away under a body moving along it.
    const double along = limits.ground_speed * rise_and_fall;
    // Sagitta approximation: with take-off 10, gravity 10, ground speed 20 and radius 100, along
    // is 40 and curve 8, on top of a rise of 5.
    const double curve =
        place.planet_radius > 0.0 ? along * along / (2.0 * place.planet_radius) : 0.0;
    limits.height = std::max(top + curve, share * placed_height);
    // Time to fall to the ground when thrown upward from limits.height itself, so it exceeds a
    // plain jump's; the example's height 13 gives about 2.9 plus the delay.
    limits.air_time =
        (limits.takeoff_speed +
         std::sqrt(limits.takeoff_speed * limits.takeoff_speed + 2.0 * g * limits.height)) /
            g +
        kReportDelay;
    return limits;
}

}  // namespace velorin::server
