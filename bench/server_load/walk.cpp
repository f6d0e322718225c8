/*
 * Moves a character over the biggest ground sphere from a random starting direction, each step
 * turning its position and heading by one angle and then resolving contact with the ground
 * elements.
 */
#include "bench/server_load/walk.h"

#include <cmath>

#include "rules/physics.h"
#include "rules/vector_math.h"

namespace velorin::load {

Walk::Walk(const proto::Character& own, std::vector<proto::Element> ground, double speed,
           std::mt19937_64& random)
    : ground_(std::move(ground)), speed_(speed) {
    physic_ = own.physic();
    for (const auto& element : ground_) {
        if (element.physic().radius() > earth_.physic().radius()) earth_ = element;
    }
    const proto::Vector3 up = Normalize(physic_.position() - earth_.physic().position());
    std::normal_distribution<double> normal;
    proto::Vector3 across;
    // Removing the part along up leaves a tangent; a draw almost parallel to up leaves too little
    // to normalise and is repeated.
    do {
        const proto::Vector3 v = MakeVector3(normal(random), normal(random), normal(random));
        across = v - up * Dot(up, v);
    } while (Length(across) < 1e-3);
    heading_ = Normalize(across);
    Place(up);
}

const proto::Physic& Walk::Advance(double dt) {
    const proto::Vector3 centre = earth_.physic().position();
    const proto::Vector3 up = Normalize(physic_.position() - centre);
    // Arc length over the distance between centres: speed 5 for 0.5 s with radii 99 and 1 gives
    // 2.5 / 100 = 0.025 radians.
    const double angle = speed_ * dt / (earth_.physic().radius() + physic_.radius());
    const proto::Vector3 next_up = up * std::cos(angle) + heading_ * std::sin(angle);
    heading_ = Normalize(heading_ * std::cos(angle) - up * std::sin(angle));
    Place(Normalize(next_up));
    return physic_;
}

void Walk::Place(const proto::Vector3& up) {
    *physic_.mutable_position() =
        earth_.physic().position() + up * (earth_.physic().radius() + physic_.radius());
    *physic_.mutable_position_dt() = heading_ * speed_;
    // Velocity is set again afterwards, so the result has the full walking speed whatever the
    // contacts did to it.
    for (const auto& element : ground_) Collide(physic_, element);
    *physic_.mutable_position_dt() = heading_ * speed_;
}

}  // namespace velorin::load
