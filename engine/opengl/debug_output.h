#pragma once

#include <GL/glew.h>

namespace vessa::opengl {

// Receives OpenGL's debug messages (installed with glDebugMessageCallback once
// GLEW is loaded) and forwards them to the engine log.
void GLAPIENTRY DebugMessageCallback(GLenum source, GLenum type, GLuint id, GLenum severity,
                                     GLsizei length, const GLchar* message, const void* user_param);

}  // namespace vessa::opengl
