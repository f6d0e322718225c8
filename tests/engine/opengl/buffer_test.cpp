/*
 * Uploads data through the OpenGL buffer wrapper in a live context, then asks GL itself for the
 * bytes, the binding and the existence of the object. Read takes its length from GetSize, so a
 * wrong size shows up as wrong contents too. After each test TearDown checks that no GL error was
 * left behind.
 */
#include "engine/opengl/buffer.h"

#include <cstdint>
#include <vector>

#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/opengl/scoped_bind.h"
#include "tests/support/gl_context.h"

namespace vessa::opengl {
namespace {

using testing::ElementsAre;

class BufferTest : public velorin::test::GlContextTest {
  protected:
    void TearDown() override { ExpectNoGlError(); }

    template <typename Value>
    static std::vector<Value> Read(const Buffer& buffer) {
        // GetSize counts bytes, so 12 bytes read as float give 3 values. The named call below
        // needs no binding and so leaves the binding point alone.
        std::vector<Value> values(buffer.GetSize() / sizeof(Value));
        glGetNamedBufferSubData(buffer.GetId(), 0,
                                static_cast<GLsizeiptr>(values.size() * sizeof(Value)),
                                values.data());
        return values;
    }
    static GLint Bound(GLenum binding) {
        GLint id = 0;
        glGetIntegerv(binding, &id);
        return id;
    }
};

TEST_F(BufferTest, CopiesEachElementTypeAndReportsItsSizeInBytes) {
    Buffer buffer(GL_ARRAY_BUFFER, GL_STATIC_DRAW);
    EXPECT_EQ(buffer.GetName(), "buffer???");
    EXPECT_EQ(buffer.GetSize(), 0u);

    buffer.Copy(std::vector<float>{1.5f, -2.0f, 3.25f});
    EXPECT_EQ(buffer.GetSize(), 12u);
    EXPECT_THAT(Read<float>(buffer), ElementsAre(1.5f, -2.0f, 3.25f));

    // A second Copy replaces the contents and the size instead of appending: 12 bytes become 8.
    buffer.Copy(std::vector<std::uint32_t>{7, 8});
    EXPECT_EQ(buffer.GetSize(), 8u);
    EXPECT_THAT(Read<std::uint32_t>(buffer), ElementsAre(7u, 8u));

    buffer.Copy(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    EXPECT_EQ(buffer.GetSize(), 5u);
    EXPECT_THAT(Read<std::uint8_t>(buffer), ElementsAre(1, 2, 3, 4, 5));

    const std::uint16_t raw[] = {0x0102, 0x0304};
    buffer.Copy(sizeof(raw), raw);
    EXPECT_EQ(buffer.GetSize(), 4u);
    EXPECT_THAT(Read<std::uint16_t>(buffer), ElementsAre(0x0102, 0x0304));
}

TEST_F(BufferTest, ClearFillsWithZeros) {
    Buffer buffer(GL_ELEMENT_ARRAY_BUFFER, GL_STREAM_DRAW);
    buffer.Copy(std::vector<std::uint32_t>{5, 6, 7});
    buffer.Clear();
    // Clear keeps the storage of 3 times 4 bytes and only zeroes it.
    EXPECT_EQ(buffer.GetSize(), 12u);
    EXPECT_THAT(Read<std::uint32_t>(buffer), ElementsAre(0u, 0u, 0u));
}

TEST_F(BufferTest, OperationsUnbindUnlessAScopedBindHoldsTheBuffer) {
    Buffer buffer(GL_ARRAY_BUFFER, GL_STATIC_DRAW);
    buffer.Copy(std::vector<float>{1.0f});
    EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), 0);
    {
        ScopedBind bind(buffer);
        // Copy must not release a binding it did not make, or the rest of the scope would work on
        // no buffer.
        buffer.Copy(std::vector<float>{1.0f, 2.0f});
        EXPECT_EQ(buffer.GetSize(), 8u);
        EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer.GetId()));
    }
    EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(BufferTest, BufferIsDeletedWithItsObject) {
    // Kept outside the scope, because the id must outlive the object to be queried after the
    // deletion.
    std::uint32_t id = 0;
    {
        Buffer buffer(GL_ARRAY_BUFFER, GL_STATIC_DRAW);
        buffer.Copy(std::vector<float>{1.0f});
        id = buffer.GetId();
        EXPECT_TRUE(glIsBuffer(id));
    }
    EXPECT_FALSE(glIsBuffer(id));
}

}  // namespace
}  // namespace vessa::opengl
