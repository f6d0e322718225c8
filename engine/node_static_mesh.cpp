/*
 * Places a drawable node exactly where its parent's model puts it; the mesh id is merely stored.
 */
#include "engine/node_static_mesh.h"

#include <utility>

namespace vessa {

NodeStaticMesh::NodeStaticMesh(NodeLookup lookup, ObjectId mesh_id)
    : NodeInterface(std::move(lookup)), mesh_id_(mesh_id) {}

glm::mat4 NodeStaticMesh::GetLocalModel(double time) const {
    return GetParentModel(time, "SceneStaticMesh");
}

}  // namespace vessa
