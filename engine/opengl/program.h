#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/logger.h"
#include "engine/object_id.h"
#include "engine/program_interface.h"

namespace vessa::opengl {

// A linked vertex and fragment shader pair (see CreateProgram). Uniform setters
// write into the program in use, so the program must be used first; a name the
// program does not have as an active uniform raises an error (test it with
// HasUniform).
class Program : public ProgramInterface {
  public:
    explicit Program(const std::string& name);
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }

    void AddInputTextureId(ObjectId id) override;
    void RemoveInputTextureId(ObjectId id) override;
    std::vector<ObjectId> GetInputTextureIds() const override { return input_texture_ids_; }
    void AddOutputTextureId(ObjectId id) override;
    void RemoveOutputTextureId(ObjectId id) override;
    std::vector<ObjectId> GetOutputTextureIds() const override { return output_texture_ids_; }
    std::string GetInputSceneRootName() const override { return input_scene_root_name_; }
    void SetInputSceneRootName(const std::string& name) override { input_scene_root_name_ = name; }
    // Throws when no mesh id was set.
    ObjectId GetInputSceneMeshId() const override;
    void SetInputSceneMeshId(ObjectId id) override { input_scene_mesh_id_ = id; }

    // Attaches a compiled shader until the next LinkShader.
    void AttachShader(std::uint32_t shader_id);
    // Links, detaches the shaders and lists the active uniforms (logged at info).
    void LinkShader() override;
    void Use() override;
    void Use(const UniformInterface& uniform) override;
    void UnUse() override;
    // Active uniforms as the driver names them (arrays end in "[0]").
    std::vector<std::string> GetUniformNameList() const override;

    // Shapes (x, y): (1, 1) scalar; (x, 1) array of x scalars; (1, y) vector of
    // y = 2..4 components; (y, y) y x y float matrix. (0, 0) without values is
    // only warned about.
    void Uniform(const std::string& name, const std::vector<std::int32_t>& values,
                 glm::uvec2 size) override;
    void Uniform(const std::string& name, const std::vector<float>& values,
                 glm::uvec2 size) override;
    void Uniform(const std::string& name, const std::vector<glm::vec4>& values) override;
    void Uniform(const std::string& name, const std::vector<glm::vec3>& values) override;
    void Uniform(const std::string& name, const std::vector<glm::vec2>& values) override;
    void Uniform(const std::string& name, const glm::mat4& value) override;
    void Uniform(const std::string& name, const glm::vec4& value) override;
    void Uniform(const std::string& name, const glm::vec3& value) override;
    void Uniform(const std::string& name, glm::vec2 value) override;
    void Uniform(const std::string& name, float value) override;
    void Uniform(const std::string& name, int value) override;
    void Uniform(const std::string& name, bool value) override;
    bool HasUniform(const std::string& name) const override;

    // The OpenGL program name.
    std::uint32_t GetId() const { return program_id_; }

  private:
    struct ActiveUniform {
        std::int32_t name_length = 0;
        std::int32_t array_size = 0;
        std::uint32_t type = 0;
        std::string name;
    };

    // Throws when id is already an input or an output.
    void CheckTextureIdIsNew(ObjectId id) const;
    // Cached; throws for a name that is not an active uniform.
    std::int32_t GetUniformLocation(const std::string& name);
    // Both shaped Uniform overloads.
    template <typename Value>
    void ShapedUniform(const std::string& name, const std::vector<Value>& values, glm::uvec2 size);
    // An empty value list sets nothing.
    void WarnWithoutSize(const std::string& name) const;
    void DiscoverUniforms();

    Logger* logger_;
    std::map<std::string, std::int32_t> uniform_locations_;
    std::vector<ActiveUniform> uniforms_;
    std::vector<std::uint32_t> shader_ids_;
    std::string input_scene_root_name_;
    std::string name_;
    std::uint32_t program_id_ = 0;
    ObjectId input_scene_mesh_id_ = 0;
    std::vector<ObjectId> input_texture_ids_;
    std::vector<ObjectId> output_texture_ids_;
};

}  // namespace vessa::opengl
