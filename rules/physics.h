#pragma once

#include "proto/world_parameter.pb.h"

namespace velorin {

// Newton's constant of gravitation, in the world's units.
inline constexpr double kGravitationalConstant = 6.6743e-11;

// Force on b toward a.
proto::Vector3 Gravity(const proto::Physic& a, const proto::Physic& b);

// One step under a constant force: position first (with the half-acceleration
// term), then velocity.
void Integrate(proto::Physic& physic, const proto::Vector3& force, double dt);

// Keeps a body out of a ground element and removes its velocity into the ground.
// Returns STATUS_ON_GROUND when touching, STATUS_JUMPING when not, and 0 when the
// element is not ground.
proto::StatusEnum Collide(proto::Physic& physic, const proto::Element& element);

bool Intersects(const proto::Physic& a, const proto::Physic& b);

// Components uniform in [-1, 1).
proto::Vector3 RandomVector();

}  // namespace velorin
