#pragma once

#include "engine/level_interface.h"
#include "engine/node_interface.h"

namespace vessa::proto {

// The lookup function the level builder gives its nodes: resolves a name in
// level, raising "No id from name: <name>" for an unknown one and the level's
// out-of-range error for a name that is not a scene node's. The level must
// outlive the function.
NodeLookup GetFunctor(const LevelInterface& level);

}  // namespace vessa::proto
