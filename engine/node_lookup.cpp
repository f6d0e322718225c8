/*
 * Makes the function that resolves a node name in two steps, from name to id and from id to node.
 */
#include "engine/node_lookup.h"

#include <stdexcept>

#include <fmt/format.h>

namespace vessa::proto {

NodeLookup GetFunctor(const LevelInterface& level) {
    // The level is searched anew on each call, so nodes added later are found too.
    return [&level](const std::string& name) -> NodeInterface* {
        const ObjectId id = level.GetIdFromName(name);
        if (id == 0) {
            throw std::runtime_error(fmt::format("No id from name: {}", name));
        }
        return &level.GetSceneNodeFromId(id);
    };
}

}  // namespace vessa::proto
