/*
 * Turns a material message into an OpenGL material, resolving names to ids through the level.
 * Malformed messages throw, while an unresolved texture name gives an empty result for the caller
 * to report.
 */
#include "engine/material_builder.h"

#include <stdexcept>

#include <fmt/format.h>

#include "engine/opengl/material.h"

namespace vessa::proto {

std::optional<std::unique_ptr<MaterialInterface>> CreateMaterialFromProto(
    const Material& material, const LevelInterface& level) {
    // The loop below pairs both lists by index: with 3 texture names and 2 inner names, i = 2
    // would read past the inner names.
    if (material.texture_names_size() != material.inner_names_size()) {
        throw std::runtime_error(
            fmt::format("Not the same size for texture and inner names: {} != {}.",
                        material.texture_names_size(), material.inner_names_size()));
    }
    auto result = std::make_unique<opengl::Material>();
    result->SetName(material.name());
    if (material.program_name().empty()) {
        throw std::runtime_error(fmt::format("No program name in {}.", material.name()));
    }
    result->SetProgramName(material.program_name());
    if (const ObjectId id = level.GetIdFromName(material.program_name()); id != 0) {
        result->SetProgramId(id);
    }
    for (int i = 0; i < material.texture_names_size(); ++i) {
        const ObjectId id = level.GetIdFromName(material.texture_names(i));
        if (id == 0) return std::nullopt;
        result->AddTextureId(id, material.inner_names(i));
    }
    return result;
}

}  // namespace vessa::proto
