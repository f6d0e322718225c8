#pragma once

#include <vector>

#include "proto/world_parameter.pb.h"

namespace velorin::server {

// Whether a character of radius character_radius can touch food where it is:
// the food lies in no ground element, and some place where such a character
// stands on a ground element (touching it, in none) is within reach of the
// food: the spheres' radii plus reach (a jump's height and the contact
// tolerance). Food in a hill, or in a crevice where a hill meets the earth
// that no character fits into, cannot be eaten and would stay there for good.
bool CanTouchFood(const proto::Physic& food, const std::vector<proto::Element>& ground,
                  double character_radius, double reach);

}  // namespace velorin::server
