#pragma once

#include <string>
#include <vector>

#include "proto/world_parameter.pb.h"

namespace velorin::bot {

// The element nearest to position that is not ground, or null when there is none.
const proto::Element* NearestFood(const std::vector<proto::Element>& elements,
                                  const proto::Vector3& position);

// The unit direction along the ground (across normal) from position toward
// target; zero when the target is straight above or below.
proto::Vector3 GroundDirection(const proto::Vector3& position, const proto::Vector3& normal,
                               const proto::Vector3& target);

// What own touches and may eat: the first element that is not ground, else the
// first other character not heavier than own; "" when nothing. Unlike the
// client's GetPotentialHit this skips the ground, which a character on it always
// touches and which would hide everything else.
std::string EdibleTouch(const std::vector<proto::Element>& elements,
                        const std::vector<proto::Character>& characters,
                        const proto::Character& own);

// Where to walk (a unit direction across normal) to turn velocity into direction *
// speed: toward the target, and against any sideways drift, so that a walker does
// not circle its target forever. Zero when there is nothing to change.
proto::Vector3 SteeringDirection(const proto::Vector3& velocity, const proto::Vector3& normal,
                                 const proto::Vector3& direction, double speed);

}  // namespace velorin::bot
