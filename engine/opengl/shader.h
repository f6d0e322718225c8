#pragma once

#include <cstdint>
#include <string>

#include <GL/glew.h>

namespace vessa::opengl {

// One compiled shader stage. The OpenGL shader is deleted with this object;
// attached to a program it lives on until it is detached.
class Shader {
  public:
    // type: GL_VERTEX_SHADER or GL_FRAGMENT_SHADER.
    explicit Shader(GLenum type) : type_(type) {}
    virtual ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Compiles source; on failure GetErrorMessage() holds the driver's log.
    bool LoadFromSource(const std::string& source);
    std::string GetErrorMessage() const { return error_message_; }
    // The OpenGL shader name, valid after a successful LoadFromSource.
    std::uint32_t GetId() const { return shader_id_; }

  private:
    void Delete();

    bool created_ = false;
    std::uint32_t shader_id_ = 0;
    GLenum type_;
    std::string error_message_;
};

}  // namespace vessa::opengl
