/*
 * Opens one hidden 64 by 64 window with a core OpenGL context per test program and keeps leftover
 * errors from leaking between tests. Suite set-up builds the context through a function-local
 * static, so later suites reuse it. SetUp then drains errors from whatever ran before, which lets
 * ExpectNoGlError blame the current test alone.
 */
#include "tests/support/gl_context.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <GL/glew.h>
#include <SDL2/SDL.h>

namespace velorin::test {

namespace {

class SharedContext {
  public:
    SharedContext() {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
            throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
        }
        // SDL reads these attributes when it creates the window and the context, so setting them
        // any later would have no effect on either.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        window_ = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) throw std::runtime_error(std::string("SDL_CreateWindow: ") + SDL_GetError());
        context_ = SDL_GL_CreateContext(window_);
        if (!context_)
            throw std::runtime_error(std::string("SDL_GL_CreateContext: ") + SDL_GetError());
        // GLEW loads entry points from the current context, so this has to follow
        // SDL_GL_CreateContext, which makes the new context current.
        glewExperimental = GL_TRUE;
        if (const GLenum result = glewInit(); result != GLEW_OK) {
            throw std::runtime_error(std::string("glewInit: ") +
                                     reinterpret_cast<const char*>(glewGetErrorString(result)));
        }
        // glewInit may leave GL_INVALID_ENUM behind on core profiles.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    ~SharedContext() {
        // Reverse order of creation: the context goes before its window, and SDL itself last.
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

  private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

}  // namespace

void GlContextTest::SetUpTestSuite() {
    static SharedContext context;
}

void GlContextTest::SetUp() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GlContextTest::ExpectNoGlError() {
    const GLenum error = glGetError();
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR)) << "OpenGL error 0x" << std::hex << error;
}

int GetGlInteger(unsigned int name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace velorin::test
