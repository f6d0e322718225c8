/*
 * Works out where a bot walks and what it eats, from its arguments alone and with no state kept
 * between calls. The way to the nearest food is flattened onto the ground and then corrected by
 * the present velocity; touching is judged separately, once the world has advanced.
 */
#include "bot/bot_steering.h"

#include <limits>

#include "rules/physics.h"
#include "rules/vector_math.h"

namespace velorin::bot {

namespace {

// Directions shorter than this are treated as no direction at all.
constexpr double kTinyLength = 1e-9;

// Removes the part of v along normal, which must have unit length for this to hold. With normal
// (0, 1, 0), the vector (3, 4, 0) becomes (3, 0, 0).
proto::Vector3 AcrossNormal(const proto::Vector3& v, const proto::Vector3& normal) {
    return v - normal * Dot(normal, v);
}

}  // namespace

const proto::Element* NearestFood(const std::vector<proto::Element>& elements,
                                  const proto::Vector3& position) {
    const proto::Element* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& element : elements) {
        if (element.type_enum() == proto::TYPE_GROUND) {
            continue;
        }
        const double distance = Length(element.physic().position() - position);
        // Being strict, this keeps the earlier of two equally near elements.
        if (distance < best) {
            best = distance;
            nearest = &element;
        }
    }
    return nearest;
}

proto::Vector3 SteeringDirection(const proto::Vector3& velocity, const proto::Vector3& normal,
                                 const proto::Vector3& direction, double speed) {
    // With normal (0, 1, 0), direction (1, 0, 0), speed 5 and velocity (5, 0, 2), the change is
    // (0, 0, -2) and the result (0, 0, -1): the forward speed is right, so only the drift is
    // braked.
    const proto::Vector3 change = AcrossNormal(direction * speed - velocity, normal);
    const double length = Length(change);
    return length < kTinyLength ? proto::Vector3{} : change / length;
}

proto::Vector3 GroundDirection(const proto::Vector3& position, const proto::Vector3& normal,
                               const proto::Vector3& target) {
    const proto::Vector3 across = AcrossNormal(target - position, normal);
    const double length = Length(across);
    // The length test also avoids a division by zero.
    return length < kTinyLength ? proto::Vector3{} : across / length;
}

std::string EdibleTouch(const std::vector<proto::Element>& elements,
                        const std::vector<proto::Character>& characters,
                        const proto::Character& own) {
    for (const auto& element : elements) {
        if (element.type_enum() != proto::TYPE_GROUND &&
            Intersects(element.physic(), own.physic())) {
            return element.name();
        }
    }
    for (const auto& character : characters) {
        // The name test is needed because own is in the list too and would touch itself. Equal
        // mass still counts as edible.
        if (character.name() != own.name() && character.status_enum() != proto::STATUS_DEAD &&
            character.physic().mass() <= own.physic().mass() &&
            Intersects(character.physic(), own.physic())) {
            return character.name();
        }
    }
    return "";
}

}  // namespace velorin::bot
