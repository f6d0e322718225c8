#include "engine/opengl/debug_output.h"

#include "engine/logger.h"

namespace vessa::opengl {

// Forwards errors only; the full translation of sources, types and severities
// lives with the device.
void GLAPIENTRY DebugMessageCallback(GLenum /*source*/, GLenum type, GLuint /*id*/,
                                     GLenum /*severity*/, GLsizei /*length*/, const GLchar* message,
                                     const void* /*user_param*/) {
    if (type == GL_DEBUG_TYPE_ERROR) {
        Logger::GetInstance().GetLogger()->error("GL: {}", message);
    }
}

}  // namespace vessa::opengl
