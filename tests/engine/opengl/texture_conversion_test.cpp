/*
 * Compares the conversions between the level format's enumeration values and OpenGL constants with
 * tables of expected pairs, for textures as well as for frame buffers. Each test first walks
 * through the accepted values and then tries ones outside the range, which must raise a
 * runtime_error. Messages are matched in full, because several functions differ only in their
 * wording or in the case of one letter. The functions map plain values, so the tests use no OpenGL
 * context fixture.
 */
#include "engine/opengl/texture_conversion.h"

#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/opengl/frame_buffer_conversion.h"
#include "tests/engine/opengl/texture_messages.h"

namespace vessa::opengl {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;

using PE = proto::PixelElementSize;
using PS = proto::PixelStructure;
using TF = proto::TextureFilter;
using FR = proto::TextureFrame;

// HALF pairs with GL_FLOAT and 4 bytes: callers exchange half pixels as full floats, and only the
// internal format is 16 bits wide. Code that sizes a buffer for HALF must therefore count four
// bytes per component.
TEST(TextureConversionTest, ElementSizeToComponentType) {
    const struct {
        int element_size;
        GLenum gl_type;
        std::uint32_t bytes;
    } cases[] = {
        {PE::BYTE, GL_UNSIGNED_BYTE, 1},
        {PE::SHORT, GL_UNSIGNED_SHORT, 2},
        {PE::HALF, GL_FLOAT, 4},
        {PE::FLOAT, GL_FLOAT, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element_size);
        EXPECT_EQ(ConvertToGLType(ElementSize(c.element_size)), c.gl_type);
        EXPECT_EQ(GetBytesPerComponent(ElementSize(c.element_size)), c.bytes);
    }
    // The values just outside the enumeration: INVALID is 0, and 5 follows FLOAT, which is 4. The
    // braces turn INVALID into an int so that the list has one element type.
    for (const int bad : {int{PE::INVALID}, 5, -1}) {
        const std::string message = "unknown element size : " + std::to_string(bad);
        EXPECT_THAT([&] { ConvertToGLType(ElementSize(bad)); },
                    ThrowsMessage<std::runtime_error>(StrEq(message)));
        EXPECT_THAT([&] { GetBytesPerComponent(ElementSize(bad)); },
                    ThrowsMessage<std::runtime_error>(StrEq(message)));
    }
}

// The BGR layouts have as many components as their RGB counterparts; only the order in which the
// components are transferred differs.
TEST(TextureConversionTest, StructureToFormatAndComponents) {
    const struct {
        int structure;
        GLenum gl_format;
        std::uint32_t components;
    } cases[] = {
        {PS::GREY, GL_RED, 1},       {PS::GREY_ALPHA, GL_RG, 2}, {PS::RGB, GL_RGB, 3},
        {PS::RGB_ALPHA, GL_RGBA, 4}, {PS::BGR, GL_BGR, 3},       {PS::BGR_ALPHA, GL_BGRA, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.structure);
        EXPECT_EQ(ConvertToGLFormat(Structure(c.structure)), c.gl_format);
        EXPECT_EQ(GetComponentsPerPixel(Structure(c.structure)), c.components);
    }
    // BGR_ALPHA is 6, so 7 is the first value past the end.
    for (const int bad : {int{PS::INVALID}, 7}) {
        const std::string message = "unknown structure : " + std::to_string(bad);
        EXPECT_THAT([&] { ConvertToGLFormat(Structure(bad)); },
                    ThrowsMessage<std::runtime_error>(StrEq(message)));
        EXPECT_THAT([&] { GetComponentsPerPixel(Structure(bad)); },
                    ThrowsMessage<std::runtime_error>(StrEq(message)));
    }
}

// Covers all pairs, including one step outside the range on either side, so a newly accepted or
// dropped combination shows up here. For bytes, BGR shares the internal format of RGB, since
// component order concerns the transfer and not the storage.
TEST(TextureConversionTest, InternalFormatTable) {
    // Rows BYTE to FLOAT, columns GREY to BGR_ALPHA; 0 is a refused combination.
    const GLint table[4][6] = {
        {GL_R8, GL_RG8, GL_RGB8, GL_RGBA8, GL_RGB8, GL_RGBA8},
        {GL_R16, GL_RG16, GL_RGB16, GL_RGBA16, 0, 0},
        {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F, 0, 0},
        {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F, 0, 0},
    };
    // Element sizes 0 to 5 against structures 0 to 7 give 48 combinations.
    for (int element_size = PE::INVALID; element_size <= PE::FLOAT + 1; ++element_size) {
        for (int structure = PS::INVALID; structure <= PS::BGR_ALPHA + 1; ++structure) {
            SCOPED_TRACE(testing::Message() << element_size << " " << structure);
            // Has to be decided before the table is read, since the value 0 would index row or
            // column -1.
            const bool in_table = element_size >= PE::BYTE && element_size <= PE::FLOAT &&
                                  structure >= PS::GREY && structure <= PS::BGR_ALPHA;
            // Enumeration values start at 1 and the table at 0: SHORT (2) with RGB (3) reads
            // table[1][2], GL_RGB16. Values outside the table share the 0 of the refused pairs.
            const GLint expected = in_table ? table[element_size - 1][structure - 1] : 0;
            if (expected != 0) {
                EXPECT_EQ(
                    ConvertToGLInternalFormat(ElementSize(element_size), Structure(structure)),
                    expected);
            } else {
                // The message names the structure first, although the element size is the first
                // argument: SHORT with BGR gives "unknown structure : 5 or element size : 2".
                EXPECT_THAT(
                    [&] {
                        ConvertToGLInternalFormat(ElementSize(element_size), Structure(structure));
                    },
                    ThrowsMessage<std::runtime_error>(
                        StrEq("unknown structure : " + std::to_string(structure) +
                              " or element size : " + std::to_string(element_size))));
            }
        }
    }
}

// Filters and wrap modes share one enumeration, so the same functions convert both. Each value
// must survive the way to OpenGL and back.
TEST(TextureConversionTest, FiltersBothWays) {
    const struct {
        int filter;
        GLint gl_filter;
    } cases[] = {
        {TF::NEAREST, GL_NEAREST},
        {TF::LINEAR, GL_LINEAR},
        {TF::NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
        {TF::LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST},
        {TF::NEAREST_MIPMAP_LINEAR, GL_NEAREST_MIPMAP_LINEAR},
        {TF::LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
        {TF::CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {TF::MIRRORED_REPEAT, GL_MIRRORED_REPEAT},
        {TF::REPEAT, GL_REPEAT},
        {TF::CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(ConvertToGLFilter(Filter(c.filter)), c.gl_filter);
        EXPECT_EQ(ConvertFromGLFilter(c.gl_filter).value(), c.filter);
        // Clamping to the border is accepted for plain textures but refused for cube maps; 10 is
        // its enumeration value.
        if (c.filter == TF::CLAMP_TO_BORDER) {
            EXPECT_THAT([&] { ConvertToGLCubeMapFilter(Filter(c.filter)); },
                        ThrowsMessage<std::runtime_error>(StrEq("Invalid texture filter : 10")));
        } else {
            EXPECT_EQ(ConvertToGLCubeMapFilter(Filter(c.filter)), c.gl_filter);
        }
    }
    // 11 is the first value after CLAMP_TO_BORDER, and both directions to OpenGL refuse it with
    // the same text.
    for (const int bad : {int{TF::INVALID}, 11}) {
        const std::string message = "Invalid texture filter : " + std::to_string(bad);
        EXPECT_THAT([&] { ConvertToGLFilter(Filter(bad)); },
                    ThrowsMessage<std::runtime_error>(StrEq(message)));
        EXPECT_THAT([&] { ConvertToGLCubeMapFilter(Filter(bad)); },
                    ThrowsMessage<std::runtime_error>(StrEq(message)));
    }
    // The reverse table names the OpenGL value, with a lower-case first letter.
    for (const GLint bad : {0, GL_TEXTURE_2D}) {
        // GL_TEXTURE_2D is a genuine OpenGL constant, but no filter or wrap mode, so being known
        // to OpenGL is not enough.
        EXPECT_THAT([&] { ConvertFromGLFilter(bad); },
                    ThrowsMessage<std::runtime_error>(
                        StrEq("invalid texture filter : " + std::to_string(bad))));
    }
}

TEST(FrameBufferConversionTest, ColorAttachments) {
    // The attachment constants are consecutive, so index 3 must give GL_COLOR_ATTACHMENT3.
    for (std::int32_t index = 0; index < 8; ++index) {
        EXPECT_EQ(ConvertToGLColorAttachment(index),
                  static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + index));
    }
    // The nearest values on either side of the allowed range.
    for (const std::int32_t bad : {-1, 8}) {
        EXPECT_THAT([&] { ConvertToGLColorAttachment(bad); },
                    ThrowsMessage<std::runtime_error>(StrEq("Only [0-7] level allowed.")));
    }
}

// Faces are numbered +x, -x, +y, -y, +z, -z, the order OpenGL uses for its cube map targets; face
// 2 is CUBE_MAP_POSITIVE_Y.
TEST(FrameBufferConversionTest, CubeFacesAndFrames) {
    const int frames[] = {FR::CUBE_MAP_POSITIVE_X, FR::CUBE_MAP_NEGATIVE_X,
                          FR::CUBE_MAP_POSITIVE_Y, FR::CUBE_MAP_NEGATIVE_Y,
                          FR::CUBE_MAP_POSITIVE_Z, FR::CUBE_MAP_NEGATIVE_Z};
    for (std::int32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(ConvertToCubeFace(Frame(frames[face])), face);
        EXPECT_EQ(ConvertToTextureFrame(face).value(), frames[face]);
    }
    // A valid frame that is no cube face answers -1 instead of throwing, so callers have to check
    // for it before using the result as an index.
    EXPECT_EQ(ConvertToCubeFace(Frame(FR::TEXTURE_2D)), -1);
    for (const int bad : {int{FR::INVALID}, 8}) {
        EXPECT_THAT([&] { ConvertToCubeFace(Frame(bad)); },
                    ThrowsMessage<std::runtime_error>(StrEq("Invalid enum.")));
    }
    // The -1 given for TEXTURE_2D cannot be converted back; the two functions are inverse to each
    // other for the six faces only.
    for (const std::int32_t bad : {-1, 6}) {
        EXPECT_THAT(
            [&] { ConvertToTextureFrame(bad); },
            ThrowsMessage<std::runtime_error>(StrEq("Invalid entry " + std::to_string(bad) + ".")));
    }
}

}  // namespace
}  // namespace vessa::opengl
