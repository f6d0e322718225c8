/*
 * Decides whether food at a given place could be eaten, by trying one standing place on each
 * ground element: the point of its surface straight under the food. IsClear serves twice, for the
 * food itself and for the character standing there.
 */
#include "server/world/food_reach.h"

#include <algorithm>

#include "rules/vector_math.h"

namespace velorin::server {

namespace {

// Rounding in a body put exactly on a surface.
constexpr double kSurfaceSlack = 1e-6;

bool IsClear(const proto::Vector3& position, double radius,
             const std::vector<proto::Element>& ground) {
    return std::all_of(ground.begin(), ground.end(), [&](const proto::Element& element) {
        const proto::Physic& body = element.physic();
        // Each distance must reach the sum of the radii, so bodies that just touch are clear.
        return Length(position - body.position()) + kSurfaceSlack >= body.radius() + radius;
    });
}

}  // namespace

bool CanTouchFood(const proto::Physic& food, const std::vector<proto::Element>& ground,
                  double character_radius, double reach) {
    if (!IsClear(food.position(), food.radius(), ground)) {
        return false;
    }
    const double touch = character_radius + food.radius() + reach;
    for (const proto::Element& element : ground) {
        const proto::Physic& body = element.physic();
        const proto::Vector3 out = food.position() - body.position();
        // Food at an element's centre has no direction to stand in.
        if (!(Length(out) > 0.0)) {
            continue;
        }
        // Standing on this element right under the food.
        const proto::Vector3 stand =
            body.position() + Normalize(out) * (body.radius() + character_radius);
        // With a body of radius 10, a character of 1, food of 0.5 at distance 14 and reach 3, the
        // character stands at 11, and its distance of 3 is below 4.5.
        if (Length(stand - food.position()) < touch && IsClear(stand, character_radius, ground)) {
            return true;
        }
    }
    return false;
}

}  // namespace velorin::server
