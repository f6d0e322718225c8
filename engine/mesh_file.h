#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/level_interface.h"
#include "engine/object_id.h"

namespace vessa::file {

// Loads the mesh file at path (searched for with FindFile) into level by its
// extension: ".obj" or ".ply", exactly; any other gives no node. Returns the
// ids of the static mesh nodes created, each registered as drawn every frame
// with the named material.
std::vector<ObjectId> LoadStaticMeshesFromFile(LevelInterface& level,
                                               const std::filesystem::path& path,
                                               const std::string& name,
                                               const std::string& material_name);

// One mesh and node per shape k: buffers "<name>.<k>.point", ".normal",
// ".texture", ".index", the mesh "<name>.<k>" and the node "Node.<name>.<k>".
std::vector<ObjectId> LoadStaticMeshesFromObjFile(LevelInterface& level,
                                                  const std::filesystem::path& path,
                                                  const std::string& name,
                                                  const std::string& material_name);

// Buffers "<name>.point", ".color", ".normal", ".texture", ".index", the mesh
// "<name>" and the node "Node.<name>"; returns the node id, 0 on failure. Face
// indices must refer to the file's points.
ObjectId LoadStaticMeshFromPlyFile(LevelInterface& level, const std::filesystem::path& path,
                                   const std::string& name, const std::string& material_name);

}  // namespace vessa::file
