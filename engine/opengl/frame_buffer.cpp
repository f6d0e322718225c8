/*
 * Wraps an OpenGL frame buffer object, from creating its name to attaching targets and reporting
 * completeness. Each operation binds, acts and unbinds by itself. While the lock is set, Bind and
 * UnBind do nothing, so the operations act on whatever is bound; the lock must therefore be taken
 * after this frame buffer was bound.
 */
#include "engine/opengl/frame_buffer.h"

#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "engine/opengl/frame_buffer_conversion.h"

namespace vessa::opengl {

FrameBuffer::FrameBuffer() {
    // Needs a current OpenGL context, as does the deletion in the destructor.
    glGenFramebuffers(1, &id_);
}

FrameBuffer::~FrameBuffer() {
    glDeleteFramebuffers(1, &id_);
}

void FrameBuffer::Bind(std::uint32_t /*slot*/) const {
    if (locked_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, id_);
}

void FrameBuffer::UnBind() const {
    if (locked_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FrameBuffer::AttachRender(RenderBuffer& render) {
    Bind();
    render.Bind();
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, render.GetId());
    // Asked while still bound, since the status is that of the bound frame buffer.
    const bool complete =
        glCheckFramebufferStatus(GL_FRAMEBUFFER) == static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE);
    // Unbind before reporting, so that a failure leaves no binding behind.
    const auto error = complete ? std::pair<bool, std::string>{} : GetError();
    render.UnBind();
    UnBind();
    if (!complete) {
        throw std::runtime_error(fmt::format("{} - {}", error.first, error.second));
    }
}

void FrameBuffer::AttachTexture(std::uint32_t texture_id, GLenum attachment, int face, int level) {
    Bind();
    // The cube face targets are consecutive, so face 2 gives GL_TEXTURE_CUBE_MAP_POSITIVE_Y.
    // Completeness is not checked here; GetError tells it.
    const GLenum target = face < 0 ? static_cast<GLenum>(GL_TEXTURE_2D)
                                   : GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, texture_id, level);
    UnBind();
}

void FrameBuffer::DrawBuffers(std::uint32_t count) {
    // A count of 3 lists attachments 0, 1 and 2, and 0 turns off all colour output. The list is
    // built before Bind, so a throw leaves no binding behind.
    std::vector<GLenum> attachments;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Throws for the ninth attachment and above.
        attachments.push_back(ConvertToGLColorAttachment(static_cast<std::int32_t>(i)));
    }
    Bind();
    glDrawBuffers(static_cast<GLsizei>(attachments.size()), attachments.data());
    UnBind();
}

std::pair<bool, std::string> FrameBuffer::GetError() const {
    Bind();
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    UnBind();
    switch (status) {
        case GL_FRAMEBUFFER_COMPLETE:
            return {true, "no error"};
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
            return {false, "[ERROR] : incomplete attachment."};
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
            return {false, "[ERROR] : missing attachment."};
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
            return {false, "[ERROR] : incomplete draw buffer."};
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
            return {false, "[ERROR] : incomplete read buffer."};
        case GL_FRAMEBUFFER_UNSUPPORTED:
            return {false, "[ERROR] : unsupported."};
        default:
            return {false, fmt::format("[ERROR] : unknown({}).", status)};
    }
}

}  // namespace vessa::opengl
