#include "server/world/view_cap.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velorin::server {

namespace {

// The cosine of the angle acos(cosine) + margin, at most a half turn.
double Widened(double cosine, double margin) {
    return std::cos(std::min(std::acos(cosine) + margin, std::numbers::pi));
}

}  // namespace

void DirectionOf(const proto::Vector3& position, double (&direction)[3]) {
    const double length = std::sqrt(position.x() * position.x() + position.y() * position.y() +
                                    position.z() * position.z());
    direction[0] = position.x() / length;
    direction[1] = position.y() / length;
    direction[2] = position.z() / length;
}

ViewCap CapAround(const proto::Vector3& position, double max_speed) {
    double direction[3];
    DirectionOf(position, direction);
    ViewCap cap;
    cap.x = direction[0];
    cap.y = direction[1];
    cap.z = direction[2];
    const double distance = std::hypot(position.x(), position.y(), position.z());
    // At the centre the margin is infinite, and so the caps cover everything.
    const double margin = max_speed * kLeadSeconds / distance;
    cap.food_cosine = Widened(kDrawnCosine, margin);
    cap.character_cosine = Widened(kNearbyCosine, margin);
    return cap;
}

}  // namespace velorin::server
