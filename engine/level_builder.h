#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/level_interface.h"
#include "engine/proto/level.pb.h"

namespace vessa::proto {

// The level builder: turns a level description into a populated level. Needs
// the OpenGL context current. size is the width and height of the surface the
// level draws to, which relative texture sizes are fractions of. Any
// inconsistency ends the build with a runtime error; nothing is repaired.

// Reads the JSON file at path (normally found with FindFile) and builds it.
std::unique_ptr<LevelInterface> LoadLevelFromFile(glm::uvec2 size,
                                                  const std::filesystem::path& path);

// Parses JSON text in the protobuf mapping of vessa.proto.Level and builds it.
std::unique_ptr<LevelInterface> LoadLevelFromString(glm::uvec2 size, const std::string& json_text);

// Creates the built-in meshes, then the textures, programs, materials and the
// scene tree, each referring by name only to objects created before it.
std::unique_ptr<LevelInterface> BuildLevel(glm::uvec2 size, const Level& level);

}  // namespace vessa::proto
