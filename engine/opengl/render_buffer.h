#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/bind_interface.h"

namespace vessa::opengl {

// A depth render buffer for the frame buffers that draw into textures.
class RenderBuffer : public BindInterface {
  public:
    RenderBuffer();
    virtual ~RenderBuffer();
    RenderBuffer(const RenderBuffer&) = delete;
    RenderBuffer& operator=(const RenderBuffer&) = delete;

    // Binds GL_RENDERBUFFER; there are no units, so slot is ignored.
    void Bind(std::uint32_t slot = 0) const override;
    void UnBind() const override;
    void LockBind() override { locked_ = true; }
    void UnlockBind() override { locked_ = false; }
    std::uint32_t GetId() const override { return id_; }

    // (Re)allocates 32-bit depth storage of size (width, height).
    void CreateStorage(glm::uvec2 size);

  private:
    std::uint32_t id_ = 0;
    bool locked_ = false;
};

}  // namespace vessa::opengl
