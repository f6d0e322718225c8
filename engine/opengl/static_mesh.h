#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "engine/bind_interface.h"
#include "engine/level_interface.h"
#include "engine/static_mesh_interface.h"
#include "engine/static_mesh_parameter.h"

namespace vessa::opengl {

// A vertex array object over buffers registered in the level. Attributes are
// numbered in the order points (0), colours, normals, texture coordinates, each
// present or generated one taking the next number: a mesh without colours has
// its normals at 1. Buffers the parameter lacks can be generated (registered in
// the level under "Mesh.Buffer.<kind>.<n>"). The mesh owns all its buffers: its
// destruction removes them from the level.
class StaticMesh : public BindInterface, public StaticMeshInterface {
  public:
    // The buffers named in the parameter must be registered in the level.
    StaticMesh(LevelInterface& level, const StaticMeshParameter& parameter);
    ~StaticMesh() override;
    StaticMesh(const StaticMesh&) = delete;
    StaticMesh& operator=(const StaticMesh&) = delete;

    // Binds the vertex array object (the slot is ignored).
    void Bind(std::uint32_t slot = 0) const override;
    void UnBind() const override;
    void LockBind() override { locked_ = true; }
    void UnlockBind() override { locked_ = false; }
    std::uint32_t GetId() const override { return vertex_array_id_; }

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }

    ObjectId GetPointBufferId() const override { return point_buffer_id_; }
    ObjectId GetColorBufferId() const override { return color_buffer_id_; }
    ObjectId GetNormalBufferId() const override { return normal_buffer_id_; }
    ObjectId GetTextureBufferId() const override { return texture_buffer_id_; }
    ObjectId GetIndexBufferId() const override { return index_buffer_id_; }
    std::size_t GetIndexSize() const override { return index_size_; }
    void SetIndexSize(std::size_t index_size) override { index_size_ = index_size; }
    bool IsClearDepthBuffer() const override { return clear_depth_buffer_; }
    void SetRenderPrimitive(
        proto::SceneStaticMesh::RenderPrimitiveEnum render_primitive_enum) override {
        render_primitive_enum_ = render_primitive_enum;
    }
    proto::SceneStaticMesh::RenderPrimitiveEnum GetRenderPrimitive() const override {
        return render_primitive_enum_;
    }

  private:
    // Sets up the attributes and the index buffer into the bound vertex array;
    // the ids of the buffers it registers go to generated.
    void SetUpVertexArray(const std::set<GenerateEnum>& generate, std::vector<ObjectId>& generated);
    // Points attribute number at the buffer's float components.
    void SetAttribute(GLuint number, ObjectId buffer_id, std::int32_t components,
                      GLboolean normalized) const;
    // Registers a new buffer holding values; returns its id.
    template <typename Value>
    ObjectId AddGeneratedBuffer(GLenum target, GLenum usage, const std::string& kind,
                                const std::vector<Value>& values, std::vector<ObjectId>& generated);

    LevelInterface& level_;
    bool clear_depth_buffer_ = true;
    bool locked_ = false;
    ObjectId point_buffer_id_ = 0;
    std::int32_t point_buffer_size_ = 0;
    ObjectId color_buffer_id_ = 0;
    std::int32_t color_buffer_size_ = 0;
    ObjectId normal_buffer_id_ = 0;
    std::int32_t normal_buffer_size_ = 0;
    ObjectId texture_buffer_id_ = 0;
    std::int32_t texture_buffer_size_ = 0;
    ObjectId index_buffer_id_ = 0;
    std::size_t index_size_ = 0;
    std::uint32_t vertex_array_id_ = 0;
    proto::SceneStaticMesh::RenderPrimitiveEnum render_primitive_enum_ =
        proto::SceneStaticMesh::TRIANGLE;
    std::string name_;
};

}  // namespace vessa::opengl
