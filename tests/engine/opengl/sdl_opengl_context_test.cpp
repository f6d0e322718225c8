// Both SDL windows create a real OpenGL 4.5 core context and tear it down after
// their device.

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/logger.h"
#include "engine/opengl/debug_output.h"
#include "engine/opengl/sdl_opengl_none.h"
#include "engine/opengl/sdl_opengl_window.h"
#include "tests/engine/opengl/window_fakes.h"

namespace vessa::opengl {
namespace {

using test::FakeDevice;
using test::Journal;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using testing::StrEq;
using testing::ThrowsMessage;

// Starts at 0 because a rejected query writes nothing, so an unsupported name yields 0 and not
// garbage.
GLint GetInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Reads the framebuffer currently bound to GL_FRAMEBUFFER. GL_DEPTH and GL_STENCIL are valid
// attachment names only while that is the default one, so no framebuffer object may be bound here.
GLint GetDefaultFramebufferSize(GLenum attachment, GLenum size) {
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, size, &value);
    return value;
}

// Texts come oldest first, so the newest line is last. Callers must check right after the step
// they test, since later logging pushes its lines out of the last count.
std::vector<std::string> LastLogLines(std::uint32_t count) {
    std::vector<std::string> texts;
    for (const LogLine& line : Logger::GetInstance().GetLast(count)) texts.push_back(line.text);
    return texts;
}

// Factories and not ready windows: no window exists until a test calls create, and each call gives
// a fresh one. The std::function return type lets lambdas that build different classes share one
// table.
const struct {
    const char* name;
    std::function<std::unique_ptr<WindowInterface>()> create;
} window_kinds[] = {
    {"SDLOpenGLWindow", [] { return std::make_unique<SDLOpenGLWindow>(glm::uvec2(96, 64)); }},
    {"SDLOpenGLNone", [] { return std::make_unique<SDLOpenGLNone>(glm::uvec2(96, 64)); }},
};

// Runs the same checks on both window kinds. The journal is declared outside the inner block
// because the device still writes to it while the window is being destroyed.
TEST(SDLOpenGLContextTest, CreatesAnOpenGL45CoreContextWithDebugOutput) {
    for (const auto& kind : window_kinds) {
        SCOPED_TRACE(kind.name);
        Journal journal;
        {
            const auto window = kind.create();
            EXPECT_THAT(LastLogLines(1), ElementsAre("Created an SDL2 window."));
            void* context = window->CreateGraphicContext();
            // Fatal, because the GL calls below need a current context.
            ASSERT_NE(context, nullptr);
            EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
            // The driver's version line, then the version asked for.
            const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            ASSERT_NE(version, nullptr);
            EXPECT_THAT(LastLogLines(2), ElementsAre(version, "Started SDL OpenGL version 4.5."));

            // A driver may give any later version for 4.5.
            EXPECT_GE(std::pair(GetInteger(GL_MAJOR_VERSION), GetInteger(GL_MINOR_VERSION)),
                      std::pair(4, 5));
            // Both values are bit masks that may carry other bits too, so only the wanted bit is
            // tested.
            EXPECT_NE(GetInteger(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_CORE_PROFILE_BIT, 0);
            EXPECT_NE(GetInteger(GL_CONTEXT_FLAGS) & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT, 0);
            EXPECT_EQ(GetDefaultFramebufferSize(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE),
                      24);
            EXPECT_EQ(GetDefaultFramebufferSize(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE),
                      8);
            // Interval 0 means a swap does not wait for the vertical retrace.
            EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
            // GLEW loaded the 4.5 entry points.
            EXPECT_NE(glCreateBuffers, nullptr);
            EXPECT_TRUE(glIsEnabled(GL_DEBUG_OUTPUT));
            GLDEBUGPROC callback = nullptr;
            // The query writes through a void**, hence the cast of the function pointer's address.
            glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, reinterpret_cast<void**>(&callback));
            EXPECT_EQ(callback, &DebugMessageCallback);
            // Comes after the queries because GL keeps an error flag until it is read, so a failed
            // query above would show up here too.
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

            // The window owns the device from here on, so the end of this block destroys both.
            window->SetUniqueDevice(std::make_unique<FakeDevice>(journal, context));
        }
        // The device went first, while its context was still current.
        EXPECT_THAT(journal, ElementsAre("~device with context"));
    }
}

TEST(SDLOpenGLContextTest, AContextSDLCannotCreateIsLoggedAndThrown) {
    // Built before the attribute is set, because SDL accepts GL attributes only once its video
    // part has started.
    SDLOpenGLNone window({64, 64});
    // No driver offers OpenGL 9.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 9);
    // Declared outside the try block so that the thrown text can be compared with the logged one.
    std::string message;
    try {
        window.CreateGraphicContext();
        ADD_FAILURE() << "an OpenGL 9 context was created";
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    // The wording is left open: it only has to be non-empty and equal to the logged error.
    EXPECT_FALSE(message.empty());
    const LogLine line = Logger::GetInstance().GetLast(1).at(0);
    EXPECT_EQ(line.level, SPDLOG_LEVEL_ERROR);
    EXPECT_EQ(line.text, message);
}

// Runs body with SDL's video driver forced to one that does not exist.
void WithoutVideoDriver(const std::function<void()>& body) {
    // The last argument, 1, overwrites a value already set. SDL reads the variable when its video
    // part starts, so body must construct its window itself, with no other window keeping SDL
    // running.
    setenv("SDL_VIDEODRIVER", "velorin_no_such_driver", 1);
    body();
    unsetenv("SDL_VIDEODRIVER");
}

TEST(SDLOpenGLContextTest, ReportsThatSDLCannotStart) {
    WithoutVideoDriver([] {
        // The window is built inside the lambda so that the matcher catches what its constructor
        // throws. This kind gives a fixed message, while the next one appends details that name
        // the driver.
        EXPECT_THAT(
            [] {
                SDLOpenGLWindow window({64, 64});
            },
            ThrowsMessage<std::runtime_error>(StrEq("Couldn't initialize SDL2.")));
        EXPECT_THAT(
            [] {
                SDLOpenGLNone window({64, 64});
            },
            ThrowsMessage<std::runtime_error>(AllOf(StartsWith("Couldn't initialize SDL2: "),
                                                    HasSubstr("velorin_no_such_driver"))));
    });
    // Nothing was left half started: a window opens again.
    EXPECT_NO_THROW(SDLOpenGLNone window({64, 64}));
}

}  // namespace
}  // namespace vessa::opengl
