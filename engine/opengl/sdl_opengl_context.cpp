#include "engine/opengl/sdl_opengl_context.h"

#include <stdexcept>
#include <string>

#include <GL/glew.h>
#include <fmt/format.h>

#include "engine/opengl/debug_output.h"

namespace vessa::opengl {

void SetOpenGLContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
}

SDL_GLContext CreateOpenGLContext(SDL_Window* window, Logger& logger) {
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        const std::string error = SDL_GetError();
        logger.GetLogger()->error("{}", error);
        throw std::runtime_error(error);
    }
    int major = 0;
    int minor = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    logger.GetLogger()->info("{}", version ? version : "");
    SDL_GL_SetSwapInterval(0);
    logger.GetLogger()->info("Started SDL OpenGL version {}.{}.", major, minor);
    // A core profile lists its extensions differently; without this GLEW
    // leaves many entry points unloaded.
    glewExperimental = GL_TRUE;
    if (const GLenum result = glewInit(); result != GLEW_OK) {
        // Nobody holds the context yet, so it would outlive the window.
        SDL_GL_DeleteContext(context);
        throw std::runtime_error(fmt::format(
            "GLEW problems : {}", reinterpret_cast<const char*>(glewGetErrorString(result))));
    }
    // glewInit probes with a call a core profile rejects; drop that error so
    // it is not blamed on the first caller that checks.
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(GL_DEBUG_OUTPUT);
    glDebugMessageCallback(DebugMessageCallback, nullptr);
    return context;
}

void DestroyDeviceAndWindow(std::unique_ptr<DeviceInterface>& device, SDL_Window* window) {
    if (device) {
        void* context = device->GetDeviceContext();
        device.reset();
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace vessa::opengl
