/*
 * Owns one OpenGL buffer object from construction to destruction, both of which need a current
 * context. Uploads, clearing and size queries go through Bind and UnBind, which do nothing while
 * locked, so the work then reaches whichever buffer is bound to the target.
 */
#include "engine/opengl/buffer.h"

namespace vessa::opengl {

Buffer::Buffer(GLenum target, GLenum usage)
    : target_(static_cast<std::uint16_t>(target)), usage_(static_cast<std::uint16_t>(usage)) {
    glGenBuffers(1, &buffer_id_);
}

Buffer::~Buffer() {
    glDeleteBuffers(1, &buffer_id_);
}

void Buffer::Bind(std::uint32_t /*slot*/) const {
    if (locked_) return;
    glBindBuffer(target_, buffer_id_);
}

void Buffer::UnBind() const {
    if (locked_) return;
    glBindBuffer(target_, 0);
}

void Buffer::Copy(const std::vector<std::uint8_t>& vector) {
    Copy(vector.size() * sizeof(std::uint8_t), vector.data());
}

void Buffer::Copy(const std::vector<std::uint32_t>& vector) {
    Copy(vector.size() * sizeof(std::uint32_t), vector.data());
}

void Buffer::Copy(const std::vector<float>& vector) {
    Copy(vector.size() * sizeof(float), vector.data());
}

void Buffer::Copy(std::size_t size, const void* data) {
    Bind();
    // This replaces the whole data store, so the earlier size and contents are lost; null data
    // reserves size bytes without filling them.
    glBufferData(target_, static_cast<GLsizeiptr>(size), data, usage_);
    UnBind();
}

void Buffer::Clear() {
    Bind();
    // A null data pointer makes OpenGL fill the store with zeros.
    glClearBufferData(target_, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
    UnBind();
}

std::size_t Buffer::GetSize() const {
    Bind();
    GLint size = 0;
    glGetBufferParameteriv(target_, GL_BUFFER_SIZE, &size);
    UnBind();
    return static_cast<std::size_t>(size);
}

}  // namespace vessa::opengl
