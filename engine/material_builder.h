#pragma once

#include <memory>
#include <optional>

#include "engine/level_interface.h"
#include "engine/material_interface.h"
#include "engine/proto/material.pb.h"

namespace vessa::proto {

// A material drawing with the named program and binding the named textures
// to their sampler uniforms. Empty when a texture name does not resolve; a
// program name that does not resolve yet is resolved again when drawing.
std::optional<std::unique_ptr<MaterialInterface>> CreateMaterialFromProto(
    const Material& material, const LevelInterface& level);

}  // namespace vessa::proto
