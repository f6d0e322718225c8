#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/name_interface.h"
#include "engine/object_id.h"
#include "engine/uniform_interface.h"

namespace vessa {

// One rendering step: a linked shader pair that reads input textures, writes
// output textures and draws either a scene subtree or a single mesh.
struct ProgramInterface : public NameInterface {
    // A texture id may be an input or an output, never both.
    virtual void AddInputTextureId(ObjectId id) = 0;
    virtual void RemoveInputTextureId(ObjectId id) = 0;
    virtual std::vector<ObjectId> GetInputTextureIds() const = 0;
    virtual void AddOutputTextureId(ObjectId id) = 0;
    virtual void RemoveOutputTextureId(ObjectId id) = 0;
    virtual std::vector<ObjectId> GetOutputTextureIds() const = 0;
    virtual std::string GetInputSceneRootName() const = 0;
    virtual void SetInputSceneRootName(const std::string& name) = 0;
    virtual ObjectId GetInputSceneMeshId() const = 0;
    virtual void SetInputSceneMeshId(ObjectId id) = 0;
    virtual void LinkShader() = 0;
    virtual void Use() = 0;
    // Uses the program and writes the record's matrices, time and named values
    // into the uniforms the shader has.
    virtual void Use(const UniformInterface& uniform) = 0;
    virtual void UnUse() = 0;
    virtual std::vector<std::string> GetUniformNameList() const = 0;
    // Values with a shape: (1, 1) scalar, (n, 1) array, (1, n) vector, (n, n) matrix.
    virtual void Uniform(const std::string& name, const std::vector<std::int32_t>& values,
                         glm::uvec2 size) = 0;
    virtual void Uniform(const std::string& name, const std::vector<float>& values,
                         glm::uvec2 size) = 0;
    virtual void Uniform(const std::string& name, const std::vector<glm::vec4>& values) = 0;
    virtual void Uniform(const std::string& name, const std::vector<glm::vec3>& values) = 0;
    virtual void Uniform(const std::string& name, const std::vector<glm::vec2>& values) = 0;
    virtual void Uniform(const std::string& name, const glm::mat4& value) = 0;
    virtual void Uniform(const std::string& name, const glm::vec4& value) = 0;
    virtual void Uniform(const std::string& name, const glm::vec3& value) = 0;
    virtual void Uniform(const std::string& name, glm::vec2 value) = 0;
    virtual void Uniform(const std::string& name, float value) = 0;
    virtual void Uniform(const std::string& name, int value) = 0;
    virtual void Uniform(const std::string& name, bool value) = 0;
    // True when name, or name + "[0]", is an active uniform.
    virtual bool HasUniform(const std::string& name) const = 0;
};

}  // namespace vessa
