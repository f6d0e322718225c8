/*
 * Builds a vertex array object from buffers looked up by id in the level and fills in missing ones
 * on request. The constructor binds the array, then SetUpVertexArray records points, colours,
 * normals and texture coordinates in that order, settles the index buffer and enables the
 * attributes. Ids of generated buffers go into the mesh's members, for the destructor, and into a
 * list the constructor uses to undo a failed setup. Bind and UnBind do nothing while the mesh is
 * locked.
 */
#include "engine/opengl/static_mesh.h"

#include <memory>
#include <numeric>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/logger.h"
#include "engine/opengl/buffer.h"

namespace vessa::opengl {

namespace {

// Feeds the names of generated buffers only: all buffers of one mesh share a
// value, and each successfully constructed mesh advances it once.
std::int64_t mesh_buffer_counter = 0;

// The cast to a reference throws std::bad_cast when the buffer does not implement BindInterface.
BindInterface& AsBindable(BufferInterface& buffer) {
    return dynamic_cast<BindInterface&>(buffer);
}

}  // namespace

StaticMesh::StaticMesh(LevelInterface& level, const StaticMeshParameter& parameter)
    : level_(level),
      point_buffer_id_(parameter.point_buffer_id),
      point_buffer_size_(parameter.point_buffer_size),
      color_buffer_id_(parameter.color_buffer_id),
      color_buffer_size_(parameter.color_buffer_size),
      normal_buffer_id_(parameter.normal_buffer_id),
      normal_buffer_size_(parameter.normal_buffer_size),
      texture_buffer_id_(parameter.texture_buffer_id),
      texture_buffer_size_(parameter.texture_buffer_size),
      index_buffer_id_(parameter.index_buffer_id),
      render_primitive_enum_(parameter.render_primitive_enum) {
    // Id 0 means no buffer throughout this class. Checked before glGenVertexArrays, so this throw
    // leaves nothing to give back.
    if (point_buffer_id_ == 0) {
        throw std::runtime_error("No point buffer specified.");
    }
    glGenVertexArrays(1, &vertex_array_id_);
    // The attribute calls write into whichever vertex array is bound, so this one must stay bound
    // until SetUpVertexArray returns.
    glBindVertexArray(vertex_array_id_);
    std::vector<ObjectId> generated;
    try {
        SetUpVertexArray(parameter.generate, generated);
    } catch (...) {
        // No destructor runs for a mesh that failed to construct: give back
        // what it took so far, so the level holds no orphan buffers.
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &vertex_array_id_);
        // Only generated buffers are listed; those named in the parameter stay in the level after
        // a failure.
        for (const ObjectId id : generated) {
            level_.RemoveBuffer(id);
        }
        throw;
    }
    ++mesh_buffer_counter;
    glBindVertexArray(0);
}

StaticMesh::~StaticMesh() {
    glDeleteVertexArrays(1, &vertex_array_id_);
    for (const ObjectId id : {point_buffer_id_, color_buffer_id_, normal_buffer_id_,
                              texture_buffer_id_, index_buffer_id_}) {
        if (id == 0) continue;
        try {
            level_.RemoveBuffer(id);
        } catch (const std::exception& e) {
            // A destructor must not throw; a buffer already gone (shared with
            // another mesh, removed by hand) is only worth a warning.
            Logger::GetInstance().GetLogger()->warn("Mesh [{}] could not remove buffer #{}: {}",
                                                    name_, id, e.what());
        }
    }
}

void StaticMesh::Bind(std::uint32_t /*slot*/) const {
    if (locked_) return;
    glBindVertexArray(vertex_array_id_);
}

void StaticMesh::UnBind() const {
    if (locked_) return;
    glBindVertexArray(0);
}

void StaticMesh::SetAttribute(GLuint number, ObjectId buffer_id, std::int32_t components,
                              GLboolean normalized) const {
    const BindInterface& buffer = AsBindable(level_.GetBufferFromId(buffer_id));
    buffer.Bind();
    // Captures the buffer bound to GL_ARRAY_BUFFER, which can therefore be unbound right after.
    // Stride 0 means tightly packed: 3 components put a vertex every 12 bytes.
    glVertexAttribPointer(number, components, GL_FLOAT, normalized, 0, nullptr);
    buffer.UnBind();
}

template <typename Value>
ObjectId StaticMesh::AddGeneratedBuffer(GLenum target, GLenum usage, const std::string& kind,
                                        const std::vector<Value>& values,
                                        std::vector<ObjectId>& generated) {
    auto buffer = std::make_unique<Buffer>(target, usage);
    buffer->Copy(values);
    // Naming has to come before the move into the level, which leaves buffer empty.
    buffer->SetName(fmt::format("Mesh.Buffer.{}.{}", kind, mesh_buffer_counter));
    const ObjectId id = level_.AddBuffer(std::move(buffer));
    generated.push_back(id);
    return id;
}

void StaticMesh::SetUpVertexArray(const std::set<GenerateEnum>& generate,
                                  std::vector<ObjectId>& generated) {
    SetAttribute(0, point_buffer_id_, point_buffer_size_, GL_FALSE);
    // Counts floats, not vertices: 36 bytes give 9, or three vertices of x, y, z. The generated
    // data below relies on three floats per point.
    const std::size_t count = level_.GetBufferFromId(point_buffer_id_).GetSize() / sizeof(float);

    GLuint last_attribute = 0;
    // A given buffer wins over generation. The generated one has as many floats as the points.
    if (color_buffer_id_ == 0 && generate.contains(GenerateEnum::GENERATE_COLOR)) {
        color_buffer_id_ = AddGeneratedBuffer(GL_ARRAY_BUFFER, GL_STATIC_DRAW, "Color",
                                              std::vector<float>(count, 1.0f), generated);
    }
    if (color_buffer_id_ != 0) {
        // The increment happens only for an attribute that exists, so the numbers have no gaps.
        SetAttribute(++last_attribute, color_buffer_id_, color_buffer_size_, GL_FALSE);
    }

    if (normal_buffer_id_ == 0 && generate.contains(GenerateEnum::GENERATE_NORMAL)) {
        std::vector<float> normals(count, 0.0f);
        // Each third float is an x, so every vertex gets the normal (-1, 0, 0).
        for (std::size_t i = 0; i < count; i += 3) {
            normals[i] = -1.0f;
        }
        normal_buffer_id_ =
            AddGeneratedBuffer(GL_ARRAY_BUFFER, GL_STATIC_DRAW, "Normal", normals, generated);
    }
    if (normal_buffer_id_ != 0) {
        SetAttribute(++last_attribute, normal_buffer_id_, normal_buffer_size_, GL_TRUE);
    }

    if (texture_buffer_id_ == 0 && generate.contains(GenerateEnum::GENERATE_TEXTURE)) {
        // Two floats for every three of the points: 9 give 6, one pair (0.5, 0.5) per vertex.
        const auto texture_count = static_cast<std::size_t>(static_cast<double>(count) * 2.0 / 3.0);
        texture_buffer_id_ = AddGeneratedBuffer(GL_ARRAY_BUFFER, GL_STATIC_DRAW, "TexCoord",
                                                std::vector<float>(texture_count, 0.5f), generated);
    }
    if (texture_buffer_id_ != 0) {
        SetAttribute(++last_attribute, texture_buffer_id_, texture_buffer_size_, GL_FALSE);
    }

    if (index_buffer_id_ != 0) {
        index_size_ = level_.GetBufferFromId(index_buffer_id_).GetSize();
    } else {
        // Generated indices merely count through the vertices (0, 1, 2 for 9 floats), which is
        // accepted for points alone; other primitives must bring an index buffer.
        if (render_primitive_enum_ != proto::SceneStaticMesh::POINT) {
            throw std::runtime_error("No index buffer and render type is not set to point.");
        }
        if (!generate.contains(GenerateEnum::GENERATE_INDEX)) {
            throw std::runtime_error("No GENERATE_INDEX in the generate list.");
        }
        std::vector<std::uint32_t> indices(count / 3);
        std::iota(indices.begin(), indices.end(), 0u);
        index_buffer_id_ = AddGeneratedBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_STREAM_DRAW, "Index",
                                              indices, generated);
        // In bytes, like GetSize in the other branch: 3 indices make 12.
        index_size_ = indices.size() * sizeof(std::uint32_t);
    }

    // The bound is inclusive because last_attribute is the highest number in use; with points
    // alone it is 0.
    for (GLuint i = 0; i <= last_attribute; ++i) {
        glEnableVertexAttribArray(i);
    }
}

}  // namespace vessa::opengl
