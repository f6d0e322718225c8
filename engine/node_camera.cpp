/*
 * Gives a camera node its parent's model unchanged; "SceneCamera" only labels the error of a
 * failed parent lookup.
 */
#include "engine/node_camera.h"

#include <utility>

namespace vessa {

NodeCamera::NodeCamera(NodeLookup lookup, Camera camera)
    : NodeInterface(std::move(lookup)), camera_(std::move(camera)) {}

glm::mat4 NodeCamera::GetLocalModel(double time) const {
    return GetParentModel(time, "SceneCamera");
}

}  // namespace vessa
