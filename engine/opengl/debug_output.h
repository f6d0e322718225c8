#pragma once

#include <string>

#include <GL/glew.h>

namespace vessa::opengl {

// The OpenGL debug-output callback the windows install with
// glDebugMessageCallback once GLEW is loaded. It routes the driver's messages
// into the engine log: errors and undefined behaviour at error level;
// deprecated, non-portable and slow calls at warning level; every other type
// is dropped. The line reads
// "GL: <message> (source [<source>], type [<type>], severity [<severity>])".
// The driver may call it from its own thread; it only formats text and writes
// to the logger, whose sinks are thread-safe. The user pointer is not used.
void GLAPIENTRY DebugMessageCallback(GLenum source, GLenum type, GLuint id, GLenum severity,
                                     GLsizei length, const GLchar* message, const void* user_param);

// The descriptions used in the log line; "???" for a value not listed.
std::string DebugSourceText(GLenum source);
std::string DebugTypeText(GLenum type);
std::string DebugSeverityText(GLenum severity);

}  // namespace vessa::opengl
