#pragma once

#include "engine/level_interface.h"
#include "engine/proto/scene.pb.h"

namespace vessa::proto {

// Builds the scene tree into level: the matrices, then the static meshes, the
// cameras and the lights, each list in file order. False as soon as one element
// is not added (the rest is not built); inconsistent elements throw.
bool BuildSceneTree(const SceneTree& scene_tree, LevelInterface& level);

// Each adds the node of one element; true when it was registered.
bool AddSceneMatrix(const SceneMatrix& scene_matrix, LevelInterface& level);
bool AddSceneStaticMesh(const SceneStaticMesh& scene_static_mesh, LevelInterface& level);
bool AddSceneCamera(const SceneCamera& scene_camera, LevelInterface& level);
bool AddSceneLight(const SceneLight& scene_light, LevelInterface& level);

}  // namespace vessa::proto
