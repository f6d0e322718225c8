/*
 * Checks frame buffers and render buffers by asking OpenGL itself about attachments, storage and
 * bindings. A test attaches a render buffer or textures, looks at the completeness that GetError
 * reports as a flag and a text, and then binds the object for a while to query its details.
 * Several tests also check that the wrappers leave nothing bound, including after an exception.
 */
#include "engine/opengl/frame_buffer.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/opengl/render_buffer.h"
#include "engine/opengl/scoped_bind.h"
#include "engine/opengl/texture.h"
#include "engine/opengl/texture_cube_map.h"
#include "tests/engine/opengl/texture_messages.h"
#include "tests/support/gl_context.h"

namespace vessa::opengl {
namespace {

using testing::Pair;
using testing::StrEq;
using testing::ThrowsMessage;

using PE = proto::PixelElementSize;
using PS = proto::PixelStructure;

// Asks about whichever frame buffer is bound at the moment, so the caller must hold a ScopedBind
// on the one it means.
GLint GetAttachmentParameter(GLenum attachment, GLenum name) {
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, name, &value);
    return value;
}

class FrameBufferTest : public velorin::test::GlContextTest {};

TEST_F(FrameBufferTest, RenderBufferStorageIsDepth32) {
    RenderBuffer render;
    render.CreateStorage({5, 3});
    // Creating the storage had to bind nothing for longer than the call. The explicit bind that
    // follows is needed because the parameter queries below read the bound render buffer.
    EXPECT_EQ(velorin::test::GetGlInteger(GL_RENDERBUFFER_BINDING), 0);
    ScopedBind bound(render);
    EXPECT_EQ(velorin::test::GetGlInteger(GL_RENDERBUFFER_BINDING),
              static_cast<GLint>(render.GetId()));
    GLint width = 0, height = 0, format = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(format, GL_DEPTH_COMPONENT32);
    ExpectNoGlError();
}

TEST_F(FrameBufferTest, ReportsItsCompleteness) {
    FrameBuffer frame;
    // A frame buffer without attachments is incomplete by OpenGL's rules, so the flag is false
    // until something is attached.
    EXPECT_THAT(frame.GetError(), Pair(false, "[ERROR] : missing attachment."));

    RenderBuffer render;
    render.CreateStorage({4, 4});
    frame.AttachRender(render);
    EXPECT_THAT(frame.GetError(), Pair(true, "no error"));
    EXPECT_EQ(velorin::test::GetGlInteger(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(velorin::test::GetGlInteger(GL_RENDERBUFFER_BINDING), 0);
    {
        ScopedBind bound(frame);
        EXPECT_EQ(
            GetAttachmentParameter(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
            static_cast<GLint>(render.GetId()));
    }
    ExpectNoGlError();
}

TEST_F(FrameBufferTest, AttachRenderRefusesAnIncompleteBuffer) {
    FrameBuffer frame;
    RenderBuffer render;  // no storage: a 0 x 0 attachment
    // Attaching checks the completeness afterwards and throws when it fails, with the flag and the
    // text of GetError in the message.
    EXPECT_THAT(
        [&] { frame.AttachRender(render); },
        ThrowsMessage<std::runtime_error>(StrEq("false - [ERROR] : incomplete attachment.")));
    // The attachment is still there after the exception, so the same error is reported again, but
    // both bindings must be back to 0.
    EXPECT_THAT(frame.GetError(), Pair(false, "[ERROR] : incomplete attachment."));
    EXPECT_EQ(velorin::test::GetGlInteger(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(velorin::test::GetGlInteger(GL_RENDERBUFFER_BINDING), 0);
}

TEST_F(FrameBufferTest, DrawsIntoEightAttachmentsButNotNine) {
    // Owns the textures for the whole test, since the frame buffer is given their ids and not the
    // objects.
    std::vector<std::unique_ptr<Texture>> textures;
    FrameBuffer frame;
    for (GLenum i = 0; i < 8; ++i) {
        textures.push_back(
            std::make_unique<Texture>(MakeParameter(PE::BYTE, PS::RGB_ALPHA, {2, 2})));
        // The third argument chooses a cube face; -1 is passed for a plain texture, which has
        // none.
        frame.AttachTexture(textures.back()->GetId(), GL_COLOR_ATTACHMENT0 + i, -1, 0);
    }
    frame.DrawBuffers(8);
    EXPECT_THAT(frame.GetError(), Pair(true, "no error"));
    {
        ScopedBind bound(frame);
        for (GLenum i = 0; i < 8; ++i) {
            // Draw buffer i must write to colour attachment i, without gaps or swaps.
            EXPECT_EQ(velorin::test::GetGlInteger(GL_DRAW_BUFFER0 + i),
                      static_cast<GLint>(GL_COLOR_ATTACHMENT0 + i));
        }
        // Drawing through the frame buffer reaches the last attachment.
        const GLfloat red[] = {1.0f, 0.0f, 0.0f, 1.0f};
        glViewport(0, 0, 2, 2);
        // Clears draw buffer 7 alone. Texture 7 must then start with a red byte of 255 while its
        // neighbour, texture 6, still reads 0.
        glClearBufferfv(GL_COLOR, 7, red);
    }
    EXPECT_EQ(textures[7]->GetPixelsByte()[0], 255);
    EXPECT_EQ(textures[6]->GetPixelsByte()[0], 0);
    // The argument is a count, while the message speaks of indices: 8 buffers use the indices 0 to
    // 7, and a ninth would need index 8.
    EXPECT_THAT([&] { frame.DrawBuffers(9); },
                ThrowsMessage<std::runtime_error>(StrEq("Only [0-7] level allowed.")));
    EXPECT_EQ(velorin::test::GetGlInteger(GL_FRAMEBUFFER_BINDING), 0);
    ExpectNoGlError();
}

TEST_F(FrameBufferTest, AttachesCubeFaces) {
    TextureParameter parameter = MakeParameter(PE::BYTE, PS::RGB_ALPHA, {2, 2});
    parameter.map_type = TextureTypeEnum::TEXTURE_CUBE;
    TextureCubeMap cube(parameter);
    FrameBuffer frame;
    // Face 3 counts from 0 in OpenGL's order +X, -X, +Y, -Y, so the query below has to name the
    // negative Y face.
    frame.AttachTexture(cube.GetId(), GL_COLOR_ATTACHMENT0, 3, 0);
    EXPECT_THAT(frame.GetError(), Pair(true, "no error"));
    ScopedBind bound(frame);
    EXPECT_EQ(GetAttachmentParameter(GL_COLOR_ATTACHMENT0,
                                     GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE),
              GL_TEXTURE_CUBE_MAP_NEGATIVE_Y);
    EXPECT_EQ(GetAttachmentParameter(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(cube.GetId()));
    ExpectNoGlError();
}

}  // namespace
}  // namespace vessa::opengl
