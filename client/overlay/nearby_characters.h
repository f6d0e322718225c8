#pragma once

#include <vector>

#include "proto/world_parameter.pb.h"

namespace velorin::overlay {

// The characters on the player's side of the world, nearest first: those whose
// direction from the world's centre is within about 45 degrees of the
// player's (the cosine between the two at least 0.7), the player included, by
// their distance to the player. Of several at the same distance only the
// first in the list is kept; a character at the centre faces no one.
std::vector<const proto::Character*> NearbyCharacters(
    const proto::Character& player, const std::vector<proto::Character>& characters);

}  // namespace velorin::overlay
