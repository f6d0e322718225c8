/*
 * Compiles GLSL source into a shader object and keeps either the object or the compiler's log. The
 * flag created_ records that shader_id_ names a compiled shader, so Delete may run repeatedly,
 * from a reload or the destructor.
 */
#include "engine/opengl/shader.h"

namespace vessa::opengl {

Shader::~Shader() {
    Delete();
}

void Shader::Delete() {
    if (created_) {
        glDeleteShader(shader_id_);
        created_ = false;
    }
}

bool Shader::LoadFromSource(const std::string& source) {
    // A second load replaces the first shader instead of leaking it.
    Delete();
    shader_id_ = glCreateShader(type_);
    const char* text = source.c_str();
    glShaderSource(shader_id_, 1, &text, nullptr);
    glCompileShader(shader_id_);
    GLint status = GL_FALSE;
    glGetShaderiv(shader_id_, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) {
        created_ = true;
        error_message_.clear();
        return true;
    }
    // OpenGL counts the terminating null in this length but not in written, hence the second
    // resize; without a log both are 0.
    GLint length = 0;
    glGetShaderiv(shader_id_, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader_id_, length, &written, log.data());
    log.resize(static_cast<std::size_t>(written));
    error_message_ = log;
    glDeleteShader(shader_id_);
    created_ = false;
    return false;
}

}  // namespace vessa::opengl
