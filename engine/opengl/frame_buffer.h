#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <GL/glew.h>

#include "engine/bind_interface.h"
#include "engine/opengl/render_buffer.h"

namespace vessa::opengl {

// A frame buffer object through which textures are drawn into and cleared.
// Every operation binds the frame buffer first and unbinds it at the end, so an
// enclosing ScopedBind keeps it bound.
class FrameBuffer : public BindInterface {
  public:
    FrameBuffer();
    virtual ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Binds GL_FRAMEBUFFER; there are no units, so slot is ignored.
    void Bind(std::uint32_t slot = 0) const override;
    void UnBind() const override;
    void LockBind() override { locked_ = true; }
    void UnlockBind() override { locked_ = false; }
    std::uint32_t GetId() const override { return id_; }

    // Attaches render as the depth buffer; throws "false - " + the completeness
    // text when the frame buffer is not complete afterwards.
    void AttachRender(RenderBuffer& render);
    // Attaches level of a 2D texture (face < 0) or of cube face 0 to 5.
    void AttachTexture(std::uint32_t texture_id, GLenum attachment, int face, int level);
    // Draws into colour attachments 0 to count - 1; throws "Only [0-7] level
    // allowed." for a count above 8.
    void DrawBuffers(std::uint32_t count);
    // (complete, text): (true, "no error") or (false, "[ERROR] : ...").
    std::pair<bool, std::string> GetError() const;

  private:
    std::uint32_t id_ = 0;
    bool locked_ = false;
};

}  // namespace vessa::opengl
