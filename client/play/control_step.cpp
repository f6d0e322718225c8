#include "client/play/control_step.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/logger.h"
#include "rules/vector_math.h"

namespace velorin {

namespace {

proto::Vector3 ToVector3(const glm::vec3& v) {
    return MakeVector3(v.x, v.y, v.z);
}

// The unit vector along v, or zero when v has no direction (zero length, or
// not a number): directions here may legitimately be missing.
proto::Vector3 DirectionOrZero(const proto::Vector3& v) {
    const double length = Length(v);
    if (!(length > 0.0) || !std::isfinite(length)) return {};
    return v / length;
}

// The walking direction the keys ask for: forward along move_direction, sideways
// across it on the ground. Any direction that is missing (no move direction yet,
// no normal, or both parallel) adds nothing instead of making the velocity NaN.
proto::Vector3 WishDirection(const proto::Vector3& normal, const glm::vec3& move_direction,
                             const InputAcquisition& input) {
    const proto::Vector3 forward = DirectionOrZero(ToVector3(move_direction));
    const proto::Vector3 side = DirectionOrZero(Cross(normal, forward));
    return DirectionOrZero(forward * input.GetVertical() + side * input.GetHorizontal());
}

// Walking pushes toward wish and drags against the velocity with the same grip
// k, so walking along the velocity settles at horizontal_speed. The grip
// shrinks as the character grows, k = friction dt / ln(mass); at mass 1 and
// below the logarithm gives no grip at all (it would divide by zero or reverse
// the push), so the velocity is kept as it is.
proto::Vector3 WalkVelocity(const proto::Physic& physic, const proto::Vector3& wish,
                            const proto::PlayerParameter& rules, double dt) {
    const proto::Vector3& velocity = physic.position_dt();
    const double log_mass = std::log(physic.mass());
    if (!(log_mass > 0.0)) return velocity;
    const double grip = rules.friction() * dt / log_mass;
    const proto::Vector3 drag = DirectionOrZero(velocity) * (grip * Dot(velocity, velocity));
    const double push = rules.horizontal_speed() * rules.horizontal_speed() * grip;
    return velocity + wish * push - drag;
}

}  // namespace

StepClock::StepClock(std::function<double()> now) : now_(std::move(now)) {}

double StepClock::Next() {
    const double now = now_();
    const double dt = previous_ ? now - *previous_ : 0.0;
    previous_ = now;
    return dt;
}

StepClock& ControlStepClock() {
    static StepClock clock;
    return clock;
}

ControlResult ControlOwnCharacter(proto::Character character, const InputAcquisition& input,
                                  const glm::vec3& move_direction, WorldSimulator& world,
                                  StepClock& clock, vessa::Logger& logger) {
    const double dt = clock.Next();
    ControlResult result;
    if (character.status_enum() != proto::STATUS_ON_GROUND) return result;

    proto::Physic physic = character.physic();
    bool acted = false;
    if (input.IsJumpHeld()) {
        const double vertical_speed = world.GetPlayerParameter().vertical_speed();
        *physic.mutable_position_dt() = physic.position_dt() + character.normal() * vertical_speed;
        character.set_status_enum(proto::STATUS_JUMPING);
        result.jumped = true;
        acted = true;
    }
    const proto::Vector3 wish = WishDirection(character.normal(), move_direction, input);
    if (input.IsMoving()) {
        *physic.mutable_position_dt() = WalkVelocity(physic, wish, world.GetPlayerParameter(), dt);
        acted = true;
    }
    auto& boost = *character.mutable_special_effect_boost();
    if (input.IsBoostHeld()) {
        logger.GetLogger()->warn("Boosting!");
        // Boosting at rest with no key held has no direction: the character stays
        // at rest rather than getting a velocity that is not a number.
        const proto::Vector3 direction =
            input.IsMoving() ? wish : DirectionOrZero(physic.position_dt());
        *physic.mutable_position_dt() = direction * world.GetPlayerParameter().boost_speed();
        boost.set_special_state_enum(proto::SPECIAL_STATE_ACTIVE);
        result.boosted = true;
        acted = true;
    } else {
        boost.set_special_state_enum(proto::SPECIAL_STATE_WAIT);
    }

    if (acted) {
        *character.mutable_physic() = std::move(physic);
        world.SetCharacter(character);
        return result;
    }
    // Left alone on the ground the character slows down; the world's copy is
    // taken again so that only the velocity changes. A long frame (a slow
    // machine, right after a boost) would make the factor negative, reversing
    // the velocity and growing it from frame to frame: at worst it stops.
    proto::Character resting = world.GetCharacter(character.name());
    const proto::Vector3 velocity = resting.physic().position_dt();
    const double friction = world.GetPlayerParameter().friction();
    const double damping = std::max(0.0, 1.0 - friction * dt * Dot(velocity, velocity));
    *resting.mutable_physic()->mutable_position_dt() = velocity * damping;
    world.SetCharacter(resting);
    return result;
}

}  // namespace velorin
