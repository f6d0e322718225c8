#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "engine/bind_interface.h"
#include "engine/buffer_interface.h"

namespace vessa::opengl {

// An OpenGL buffer object of vertex attributes (GL_ARRAY_BUFFER) or indices
// (GL_ELEMENT_ARRAY_BUFFER). Every operation binds and unbinds the buffer
// around its work, so an enclosing ScopedBind stays in force.
class Buffer : public BindInterface, public BufferInterface {
  public:
    // usage: GL_STATIC_DRAW or GL_STREAM_DRAW.
    Buffer(GLenum target, GLenum usage);
    ~Buffer() override;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    void Bind(std::uint32_t slot = 0) const override;
    void UnBind() const override;
    void LockBind() override { locked_ = true; }
    void UnlockBind() override { locked_ = false; }
    std::uint32_t GetId() const override { return buffer_id_; }

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }

    void Copy(const std::vector<std::uint8_t>& vector) override;
    void Copy(const std::vector<std::uint32_t>& vector) override;
    void Copy(const std::vector<float>& vector) override;
    void Copy(std::size_t size, const void* data) override;
    void Clear() override;
    std::size_t GetSize() const override;

  private:
    std::string name_ = "buffer???";
    bool locked_ = false;
    std::uint16_t target_;
    std::uint16_t usage_;
    std::uint32_t buffer_id_ = 0;
};

}  // namespace vessa::opengl
