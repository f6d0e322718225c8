#pragma once

#include <string>

#include "client/network/world_simulator.h"

namespace velorin::bench {

// The own character's name in the worlds made below.
inline constexpr char kPlayerName[] = "player";

// Fills world with a reproducible game world: the ground "earth" (radius 150)
// at the centre and a second ground sphere, food elements floating just above
// the earth and characters standing on it, the first of them the player, on top
// of the earth. element_count counts the two ground spheres. The food and the
// other characters lie in directions whose cosine with the player's is at least
// spread_cosine (-1: all around the earth).
void FillWorld(WorldSimulator& world, int element_count, int character_count, double spread_cosine);

}  // namespace velorin::bench
