/*
 * Owns one OpenGL render buffer for depth, created and deleted with the object; while locked,
 * binding and unbinding do nothing.
 */
#include "engine/opengl/render_buffer.h"

#include <GL/glew.h>

namespace vessa::opengl {

RenderBuffer::RenderBuffer() {
    glGenRenderbuffers(1, &id_);
}

RenderBuffer::~RenderBuffer() {
    glDeleteRenderbuffers(1, &id_);
}

void RenderBuffer::Bind(std::uint32_t /*slot*/) const {
    if (locked_) return;
    glBindRenderbuffer(GL_RENDERBUFFER, id_);
}

void RenderBuffer::UnBind() const {
    if (locked_) return;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void RenderBuffer::CreateStorage(glm::uvec2 size) {
    // Storage goes to the render buffer currently bound, so while locked this one must already be
    // bound.
    Bind();
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32, static_cast<GLsizei>(size.x),
                          static_cast<GLsizei>(size.y));
    UnBind();
}

}  // namespace vessa::opengl
