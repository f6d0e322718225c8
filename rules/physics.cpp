/*
 * Moves bodies by one step and tests them against each other and the ground. The functions keep no
 * state: they read and change the Physic messages they are given.
 */
#include "rules/physics.h"

#include <random>

#include "rules/vector_math.h"

namespace velorin {

// The direction runs from b to a, so swapping the arguments turns the force round. Two bodies at
// one position have no direction and give NaN.
proto::Vector3 Gravity(const proto::Physic& a, const proto::Physic& b) {
    const proto::Vector3 between = a.position() - b.position();
    const double distance = Length(between);
    return Normalize(between) *
           (kGravitationalConstant * a.mass() * b.mass() / (distance * distance));
}

void Integrate(proto::Physic& physic, const proto::Vector3& force, double dt) {
    // The mass must not be 0. With force 4, mass 2, speed 1 and dt 0.5 the acceleration is 2, the
    // position gains 0.5 + 0.25 and the speed becomes 2.
    const proto::Vector3 acceleration = force / physic.mass();
    *physic.mutable_position() =
        physic.position() + physic.position_dt() * dt + acceleration * (dt * dt / 2.0);
    *physic.mutable_position_dt() = physic.position_dt() + acceleration * dt;
}

proto::StatusEnum Collide(proto::Physic& physic, const proto::Element& element) {
    if (element.type_enum() != proto::TYPE_GROUND) {
        return proto::STATUS_UNKNOWN;
    }
    const proto::Physic& ground = element.physic();
    const double contact = ground.radius() + physic.radius();
    // Only a distance below the sum is contact: a body whose position is not a
    // number is in the air, and its velocity is left alone.
    if (!(Length(physic.position() - ground.position()) < contact)) {
        return proto::STATUS_JUMPING;
    }
    // The whole part of the velocity along n goes, inward or outward; the part along the surface
    // stays. With ground radius 10 at the origin and a body of radius 1 at (0, 10.5, 0) moving at
    // (3, -2, 0), the body ends at (0, 11, 0) with (3, 0, 0).
    const proto::Vector3 n = Normalize(physic.position() - ground.position());
    *physic.mutable_position() = ground.position() + n * contact;
    *physic.mutable_position_dt() = physic.position_dt() - n * Dot(n, physic.position_dt());
    return proto::STATUS_ON_GROUND;
}

bool Intersects(const proto::Physic& a, const proto::Physic& b) {
    return Length(a.position() - b.position()) < a.radius() + b.radius();
}

// Not a unit vector: its length can reach about 1.73.
proto::Vector3 RandomVector() {
    std::random_device device;
    std::mt19937 generator(device());
    std::uniform_real_distribution<double> distribution(-1.0, 1.0);
    const double x = distribution(generator);
    const double y = distribution(generator);
    const double z = distribution(generator);
    return MakeVector3(x, y, z);
}

}  // namespace velorin
