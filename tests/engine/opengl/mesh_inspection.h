/*
 * Helpers that fill a level with buffers and then ask OpenGL what it stores, so that tests compare
 * real GPU state. Buffers are named by level id, which GlNameOf turns into the OpenGL name the
 * queries need. The calls need a current OpenGL context.
 */
#pragma once

// Reads back what the GPU holds for the buffers and vertex arrays of a level.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "engine/bind_interface.h"
#include "engine/level_interface.h"
#include "engine/opengl/buffer.h"

namespace vessa::opengl::test {

// The cast is to a reference, so a buffer that is not a BindInterface throws std::bad_cast.
inline std::uint32_t GlNameOf(const LevelInterface& level, ObjectId buffer_id) {
    return dynamic_cast<BindInterface&>(level.GetBufferFromId(buffer_id)).GetId();
}

template <typename Value>
std::vector<Value> ReadBuffer(const LevelInterface& level, ObjectId buffer_id) {
    // The element count comes from the size in bytes, rounded down: 10 bytes read as float give 2
    // values.
    std::vector<Value> values(level.GetBufferFromId(buffer_id).GetSize() / sizeof(Value));
    glGetNamedBufferSubData(GlNameOf(level, buffer_id), 0,
                            static_cast<GLsizeiptr>(values.size() * sizeof(Value)), values.data());
    return values;
}

// The level takes ownership of the buffer. The result is the level's id, not the OpenGL name.
template <typename Value>
ObjectId AddBuffer(LevelInterface& level, const std::string& name, const std::vector<Value>& values,
                   GLenum target = GL_ARRAY_BUFFER) {
    auto buffer = std::make_unique<Buffer>(target, GL_STATIC_DRAW);
    buffer->Copy(values);
    buffer->SetName(name);
    return level.AddBuffer(std::move(buffer));
}

// One attribute of a vertex array object.
struct Attribute {
    bool enabled = false;
    std::int32_t components = 0;
    bool normalized = false;
    // The OpenGL name of the buffer it reads.
    std::uint32_t buffer = 0;
};

inline Attribute ReadAttribute(std::uint32_t vertex_array, GLuint index) {
    GLint enabled = 0, components = 0, normalized = 0, buffer = 0;
    glGetVertexArrayIndexediv(vertex_array, index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexArrayIndexediv(vertex_array, index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &components);
    glGetVertexArrayIndexediv(vertex_array, index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    // This query reads the bound vertex array, unlike the indexed ones above. Afterwards none is
    // bound, whatever was bound before.
    glBindVertexArray(vertex_array);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    glBindVertexArray(0);
    return {enabled != 0, components, normalized != 0, static_cast<std::uint32_t>(buffer)};
}

}  // namespace vessa::opengl::test
