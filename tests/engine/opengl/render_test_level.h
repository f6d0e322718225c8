#pragma once

// Builds small levels by hand for the renderer and device tests: textures,
// programs from the test shaders, materials, mesh nodes and a camera; and reads
// back what was drawn.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <GL/glew.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/camera.h"
#include "engine/level_interface.h"
#include "engine/node_camera.h"
#include "engine/node_static_mesh.h"
#include "engine/opengl/create_program.h"
#include "engine/opengl/material.h"
#include "engine/opengl/texture.h"
#include "engine/opengl/texture_cube_map.h"
#include "tests/engine/opengl/texture_messages.h"

namespace vessa::opengl::test {

using Rgba = std::array<std::uint8_t, 4>;

inline constexpr const char* kQuadVertex = "tests/engine/opengl/shader/quad.vert";
inline constexpr const char* kFillFragment = "tests/engine/opengl/shader/fill.frag";
inline constexpr const char* kFillSampledFragment = "tests/engine/opengl/shader/fill_sampled.frag";
inline constexpr const char* kCopyFragment = "tests/engine/opengl/shader/copy.frag";

// The colour a shader writes for an 8-bit pixel value.
inline glm::vec4 ToColour(Rgba rgba) {
    return glm::vec4(rgba[0], rgba[1], rgba[2], rgba[3]) / 255.0f;
}

inline std::vector<Rgba> ToRgba(const std::vector<std::uint8_t>& bytes) {
    std::vector<Rgba> pixels(bytes.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
    }
    return pixels;
}

// An RGBA byte texture filled with one colour.
inline ObjectId AddTexture(LevelInterface& level, const std::string& name, glm::uvec2 size,
                           Rgba fill = {0, 0, 0, 0}) {
    std::vector<Rgba> pixels(static_cast<std::size_t>(size.x) * size.y, fill);
    auto texture = std::make_unique<Texture>(MakeParameter(
        proto::PixelElementSize::BYTE, proto::PixelStructure::RGB_ALPHA, size, pixels.data()));
    texture->SetName(name);
    return level.AddTexture(std::move(texture));
}

// An RGBA byte cube map of square faces, cleared to transparent black.
inline ObjectId AddCubeMap(LevelInterface& level, const std::string& name, std::uint32_t size) {
    TextureParameter parameter = MakeParameter(proto::PixelElementSize::BYTE,
                                               proto::PixelStructure::RGB_ALPHA, {size, size});
    parameter.map_type = TextureTypeEnum::TEXTURE_CUBE;
    auto texture = std::make_unique<TextureCubeMap>(parameter);
    texture->Clear({0.0f, 0.0f, 0.0f, 0.0f});
    texture->SetName(name);
    return level.AddTexture(std::move(texture));
}

// A program of the test shaders writing into the output textures.
inline ObjectId AddProgram(LevelInterface& level, const std::string& name,
                           const std::string& fragment, const std::vector<ObjectId>& outputs) {
    auto program = CreateProgramFromFiles(name, kQuadVertex, fragment);
    for (const ObjectId id : outputs) program->AddOutputTextureId(id);
    return level.AddProgram(std::move(program));
}

inline ObjectId AddMaterial(LevelInterface& level, const std::string& name, ObjectId program_id,
                            const std::vector<std::pair<ObjectId, std::string>>& textures = {}) {
    auto material = std::make_unique<Material>();
    material->SetName(name);
    material->SetProgramId(program_id);
    for (const auto& [id, sampler] : textures) material->AddTextureId(id, sampler);
    return level.AddMaterial(std::move(material));
}

// Finds parent nodes by name in the level.
inline NodeLookup LevelLookup(LevelInterface& level) {
    return [level_pointer = &level](const std::string& node_name) -> NodeInterface* {
        const ObjectId id = level_pointer->GetIdFromName(node_name);
        return id == 0 ? nullptr : &level_pointer->GetSceneNodeFromId(id);
    };
}

// A mesh node (mesh 0: a clearing node), optionally below a parent node.
inline ObjectId AddMeshNode(LevelInterface& level, const std::string& name, ObjectId mesh_id,
                            const std::string& parent = "") {
    auto node = std::make_unique<NodeStaticMesh>(LevelLookup(level), mesh_id);
    node->SetName(name);
    node->SetParentName(parent);
    return level.AddSceneNode(std::move(node));
}

// The level's camera: at position, looking along front, 90 degrees, aspect
// ratio 1, near 0.1, far 100; optionally below a parent node.
inline ObjectId AddCamera(LevelInterface& level, const std::string& name, glm::vec3 position,
                          glm::vec3 front, const std::string& parent = "") {
    auto node = std::make_unique<NodeCamera>(
        LevelLookup(level),
        Camera(position, front, {0.0f, 1.0f, 0.0f}, 90.0f, 1.0f, 0.1f, 100.0f, 1));
    node->SetName(name);
    node->SetParentName(parent);
    const ObjectId id = level.AddSceneNode(std::move(node));
    level.SetCameraName(name);
    return id;
}

// Pixels of the default frame buffer (the window), bottom row first.
inline std::vector<Rgba> ReadScreen(glm::uvec4 rect) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rect.z) * rect.w * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(static_cast<GLint>(rect.x), static_cast<GLint>(rect.y),
                 static_cast<GLsizei>(rect.z), static_cast<GLsizei>(rect.w), GL_RGBA,
                 GL_UNSIGNED_BYTE, bytes.data());
    return ToRgba(bytes);
}

// Fills the default frame buffer with a colour.
inline void ClearScreen(Rgba rgba) {
    const glm::vec4 colour = ToColour(rgba);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(colour.r, colour.g, colour.b, colour.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace vessa::opengl::test
