#pragma once

#include <filesystem>

#include "server/world/world_file.pb.h"

namespace velorin::server {

// The ground element every character spawns on and all food grows on.
inline constexpr char kEarthName[] = "earth";

// Reads a world file (the protobuf JSON form of WorldFile) and checks it. Throws
// std::runtime_error naming the file or the offending field.
WorldFile LoadWorldFile(const std::filesystem::path& path);

// Throws std::runtime_error "world file: <field> ..." for the first value the game
// cannot run with: a missing earth, a non-ground or duplicate element, characters,
// numbers that are not finite or out of their range, no colours.
void CheckWorldFile(const WorldFile& file);

}  // namespace velorin::server
