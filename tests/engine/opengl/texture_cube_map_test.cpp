/*
 * Uploads cube maps with known faces and reads them back, then checks filters, clearing and
 * binding on the same class. CubeFaces supplies both the parameter to upload from and the joined
 * pixels to expect, in face order. Since pixel reads, setters and clears bind the texture or a
 * frame buffer for their work, several tests end by asking OpenGL whether anything stayed bound.
 */
#include "engine/opengl/texture_cube_map.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/opengl/scoped_bind.h"
#include "tests/engine/opengl/texture_messages.h"
#include "tests/support/gl_context.h"

namespace vessa::opengl {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;

using PE = proto::PixelElementSize;
using PS = proto::PixelStructure;
using TF = proto::TextureFilter;

// A cube map whose six faces each hold their own values, kept for comparison.
template <typename T>
struct CubeFaces {
    // The component count is not derived from the structure, so the caller must pass a matching
    // one, and T must be the type in which pixels of that element size are exchanged.
    CubeFaces(PE::Enum element_size, PS::Enum structure, std::uint32_t components,
              glm::uvec2 size) {
        parameter = MakeParameter(element_size, structure, size);
        parameter.map_type = TextureTypeEnum::TEXTURE_CUBE;
        // Widening the first factor makes the whole product use size_t.
        const std::size_t face_size = std::size_t{size.x} * size.y * components;
        for (std::size_t face = 0; face < 6; ++face) {
            for (std::size_t i = 0; i < face_size; ++i) {
                // Each face starts 40 higher than the one before, so swapped faces are noticed. In
                // a face of 27 bytes the last value, 5 * 40 + 26 * 3 + 1 = 279, wraps to 23; the
                // wrapped value is both uploaded and expected.
                faces[face].push_back(static_cast<T>(face * 40 + i * 3 + 1));
            }
            // Taken once the face is complete, because push_back may move the storage. The
            // parameter thus points into this object, which has to live until the texture has been
            // built.
            parameter.array_data[face] = faces[face].data();
            all.insert(all.end(), faces[face].begin(), faces[face].end());
        }
    }
    std::array<std::vector<T>, 6> faces;
    std::vector<T> all;
    TextureParameter parameter;
};

// Supplies the OpenGL context. There is no error check on teardown, so the tests call
// ExpectNoGlError themselves.
class TextureCubeMapTest : public velorin::test::GlContextTest {};

TEST_F(TextureCubeMapTest, SixFacesRoundTripInUploadOrder) {
    // Three-byte pixels on an odd width catch padded rows.
    const CubeFaces<std::uint8_t> bytes(PE::BYTE, PS::RGB, 3, {3, 3});
    const TextureCubeMap byte_cube(bytes.parameter);
    EXPECT_TRUE(byte_cube.IsCubeMap());
    EXPECT_EQ(byte_cube.GetSize(), glm::uvec2(3, 3));
    EXPECT_EQ(byte_cube.GetPixelsByte(), bytes.all);

    const CubeFaces<std::uint16_t> shorts(PE::SHORT, PS::GREY_ALPHA, 2, {2, 2});
    // The temporary texture lives until the comparison is done.
    EXPECT_EQ(TextureCubeMap(shorts.parameter).GetPixelsShort(), shorts.all);

    const CubeFaces<float> floats(PE::FLOAT, PS::RGB_ALPHA, 4, {1, 1});
    EXPECT_EQ(TextureCubeMap(floats.parameter).GetPixelsFloat(), floats.all);

    // Half pixels go in and come out as floats. The values are whole numbers up to 210, which a
    // half float holds exactly, so equality is a fair test.
    const CubeFaces<float> halves(PE::HALF, PS::GREY, 1, {2, 2});
    EXPECT_EQ(TextureCubeMap(halves.parameter).GetPixelsFloat(), halves.all);
    ExpectNoGlError();
}

TEST_F(TextureCubeMapTest, PixelGettersRefuseOtherElementSizes) {
    // The temporary CubeFaces lasts until the end of this statement, so its pixels are still there
    // while the constructor uploads them.
    const TextureCubeMap bytes(CubeFaces<std::uint8_t>(PE::BYTE, PS::GREY, 1, {1, 1}).parameter);
    const TextureCubeMap floats(CubeFaces<float>(PE::FLOAT, PS::GREY, 1, {1, 1}).parameter);
    // The wording here is "unsigned byte", while the plain texture's getter says just "byte".
    EXPECT_THAT([&] { floats.GetPixelsByte(); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Invalid format should be unsigned byte is : FLOAT")));
    EXPECT_THAT([&] { bytes.GetPixelsShort(); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Invalid format should be unsigned short is : BYTE")));
    EXPECT_THAT([&] { bytes.GetPixelsInt(); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Invalid format should be unsigned int is : BYTE")));
    EXPECT_THAT(
        [&] { bytes.GetPixelsFloat(); },
        ThrowsMessage<std::runtime_error>(StrEq("Invalid format should be float is : BYTE")));
    ExpectNoGlError();
}

TEST_F(TextureCubeMapTest, FiltersRoundTripButBorderClampIsRefused) {
    TextureCubeMap cube(CubeFaces<std::uint8_t>(PE::BYTE, PS::GREY, 1, {2, 2}).parameter);
    EXPECT_EQ(cube.GetMinFilter().value(), TF::LINEAR);
    EXPECT_EQ(cube.GetMagFilter().value(), TF::LINEAR);
    EXPECT_EQ(cube.GetWrapS().value(), TF::CLAMP_TO_EDGE);
    EXPECT_EQ(cube.GetWrapT().value(), TF::CLAMP_TO_EDGE);
    // The third wrap direction is read from OpenGL directly, and the query applies to whichever
    // cube map is bound.
    cube.Bind();
    GLint wrap_r = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, &wrap_r);
    cube.UnBind();
    EXPECT_EQ(wrap_r, GL_CLAMP_TO_EDGE);

    cube.SetMinFilter(Filter(TF::NEAREST_MIPMAP_LINEAR));
    EXPECT_EQ(cube.GetMinFilter().value(), TF::NEAREST_MIPMAP_LINEAR);
    cube.SetMagFilter(Filter(TF::NEAREST));
    EXPECT_EQ(cube.GetMagFilter().value(), TF::NEAREST);
    for (const int wrap : {TF::REPEAT, TF::MIRRORED_REPEAT, TF::CLAMP_TO_EDGE}) {
        cube.SetWrapS(Filter(wrap));
        EXPECT_EQ(cube.GetWrapS().value(), wrap);
        cube.SetWrapT(Filter(wrap));
        EXPECT_EQ(cube.GetWrapT().value(), wrap);
    }
    EXPECT_THAT([&] { cube.SetWrapS(Filter(TF::CLAMP_TO_BORDER)); },
                ThrowsMessage<std::runtime_error>(StrEq("Invalid texture filter : 10")));
    EXPECT_THAT([&] { cube.SetWrapT(Filter(TF::CLAMP_TO_BORDER)); },
                ThrowsMessage<std::runtime_error>(StrEq("Invalid texture filter : 10")));
    // The refused calls changed nothing: this is the last value the loop set.
    EXPECT_EQ(cube.GetWrapS().value(), TF::CLAMP_TO_EDGE);
    EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    ExpectNoGlError();
}

TEST_F(TextureCubeMapTest, ClearFillsEveryFace) {
    // Neither the map type nor face data is set, so the faces have a size but no given content
    // until the clear.
    TextureCubeMap cube(MakeParameter(PE::BYTE, PS::RGB_ALPHA, {2, 2}));
    cube.Clear({0.0f, 1.0f, 0.2f, 1.0f});
    std::vector<std::uint8_t> expected;
    // Six faces of four pixels; as bytes, 0.2 becomes 0.2 * 255 = 51.
    for (int i = 0; i < 6 * 4; ++i) expected.insert(expected.end(), {0, 255, 51, 255});
    EXPECT_EQ(cube.GetPixelsByte(), expected);
    EXPECT_EQ(velorin::test::GetGlInteger(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    ExpectNoGlError();
}

TEST_F(TextureCubeMapTest, ScopedBindKeepsTheCubeMapBound) {
    TextureCubeMap cube(MakeParameter(PE::BYTE, PS::GREY, {1, 1}));
    {
        // Binds on unit 2 until the end of the block.
        ScopedBind bound(cube, 2);
        // A setter would normally leave the cube map unbound; inside the scope it must not.
        cube.SetMinFilter(Filter(TF::NEAREST));
        EXPECT_EQ(velorin::test::GetGlInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
        EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_CUBE_MAP),
                  static_cast<GLint>(cube.GetId()));
    }
    EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    // Goes back to unit 0, so that later calls do not work on unit 2.
    glActiveTexture(GL_TEXTURE0);
    ExpectNoGlError();
}

TEST_F(TextureCubeMapTest, UpdateIsNotImplemented) {
    TextureCubeMap cube(MakeParameter(PE::BYTE, PS::GREY, {1, 1}));
    EXPECT_THAT(
        [&] {
            // Four bytes are just enough for 2 x 2 grey pixels, so the refusal is not about the
            // amount of data.
            cube.Update(std::vector<std::uint8_t>(4), {2, 2}, 1);
        },
        ThrowsMessage<std::runtime_error>(StrEq("Not implemented yet!")));
}

}  // namespace
}  // namespace vessa::opengl
