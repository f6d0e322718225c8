/*
 * Fills a new level from a parsed description and hands it to the caller. The two loaders only
 * parse and pass the message on to BuildLevel, which runs the helpers in a fixed order on one
 * shared level, because materials, for instance, look up their programs and textures in it by
 * name. An id of 0 from an add and an empty result from a creator are both turned into a runtime
 * error, so callers never receive a half-filled level.
 */
#include "engine/level_builder.h"

#include <stdexcept>

#include <fmt/format.h>

#include "engine/file.h"
#include "engine/level.h"
#include "engine/logger.h"
#include "engine/material_builder.h"
#include "engine/opengl/built_in_mesh.h"
#include "engine/program_builder.h"
#include "engine/scene_builder.h"
#include "engine/texture_builder.h"

namespace vessa::proto {

namespace {

void AddBuiltInMeshes(LevelInterface& level) {
    const ObjectId cube_id = opengl::CreateCubeStaticMesh(level);
    if (cube_id == 0) {
        throw std::runtime_error("Could not create static cube mesh.");
    }
    // Recording the id lets later code ask for the cube through GetCubeMeshId instead of by name.
    level.SetCubeMeshId(cube_id);
    const ObjectId quad_id = opengl::CreateQuadStaticMesh(level);
    if (quad_id == 0) {
        throw std::runtime_error("Could not create static quad mesh.");
    }
    level.SetQuadMeshId(quad_id);
}

void AddTextures(glm::uvec2 size, const Level& description, LevelInterface& level) {
    for (const Texture& texture : description.textures()) {
        auto created = CreateTextureFromProto(texture, size);
        if (!created) {
            throw std::runtime_error(
                fmt::format("Could not load texture: {}", texture.file_name()));
        }
        // The name is set while created still owns the texture. After a successful add the pointer
        // has been given away, so the lines below take the name from the description.
        created->SetName(texture.name());
        const ObjectId id = level.AddTexture(std::move(created));
        // Logged before the id is tested, so a refused texture appears here with id [0] just
        // before the error.
        Logger::GetInstance().GetLogger()->info("Add a new texture {}, with id [{}].",
                                                texture.name(), id);
        if (id == 0) {
            throw std::runtime_error(
                fmt::format("Coudn't save texture {} to level.", texture.name()));
        }
    }
    // The default texture is what the screen shows: the name must be a
    // texture's, not that of a built-in mesh or its buffers.
    const ObjectId default_id = level.GetDefaultTextureId();
    if (default_id == 0 || level.GetKindFromId(default_id) != LevelObjectEnum::TEXTURE) {
        throw std::runtime_error("should have a default texture.");
    }
}

void AddPrograms(const Level& description, LevelInterface& level) {
    for (const Program& program : description.programs()) {
        auto created = CreateProgramFromProto(program, level);
        if (!created) {
            throw std::runtime_error(fmt::format("invalid program: {}", program.name()));
        }
        created->SetName(program.name());
        if (level.AddProgram(std::move(created)) == 0) {
            throw std::runtime_error(
                fmt::format("Couldn't save program {} to level.", program.name()));
        }
    }
}

void AddMaterials(const Level& description, LevelInterface& level) {
    for (const Material& material : description.materials()) {
        auto created = CreateMaterialFromProto(material, level);
        // Empty means that a texture name did not resolve. A missing program name or name lists of
        // unequal length throw inside the call and pass through with their own message.
        if (!created) {
            throw std::runtime_error(fmt::format("invalid material : {}", material.name()));
        }
        if (level.AddMaterial(std::move(*created)) == 0) {
            throw std::runtime_error(
                fmt::format("Couldn't save material {} to level.", material.name()));
        }
    }
}

}  // namespace

// In this namespace Level is the protobuf message, while the object being filled is the registry
// class vessa::Level.
std::unique_ptr<LevelInterface> BuildLevel(glm::uvec2 size, const Level& description) {
    // On any error the partly built level goes with the unwinding, and every
    // object created so far with it.
    auto level = std::make_unique<vessa::Level>();
    level->SetName(description.name());
    // Must come before AddTextures, which ends by asking for the id of the default texture. No
    // texture exists yet, so only the name is handed over.
    level->SetDefaultTextureName(description.default_texture_name());
    AddBuiltInMeshes(*level);
    AddTextures(size, description, *level);
    AddPrograms(description, *level);
    AddMaterials(description, *level);
    if (!BuildSceneTree(description.scene_tree(), *level)) {
        throw std::runtime_error("Could not parse proto scene file.");
    }
    level->SetCameraName(description.scene_tree().default_camera_name());
    return level;
}

std::unique_ptr<LevelInterface> LoadLevelFromString(glm::uvec2 size, const std::string& json_text) {
    return BuildLevel(size, file::LoadProtoFromJsonString<Level>(json_text));
}

std::unique_ptr<LevelInterface> LoadLevelFromFile(glm::uvec2 size,
                                                  const std::filesystem::path& path) {
    // An unreadable file is reported as such ("Couldn't open file: ...")
    // rather than parsed as empty text.
    return BuildLevel(size, file::LoadProtoFromJsonFile<Level>(path));
}

}  // namespace vessa::proto
