/*
 * Uploads pixels into two-dimensional textures and reads them back, and covers resizing, clearing,
 * updating, filters, mipmaps and binding. Most tests build a texture with MakeParameter, act on
 * it, and compare its getters with what was sent or with the state OpenGL reports. The binding and
 * the active unit belong to the context, not to the texture, so tests that select another unit
 * return to unit 0 at the end. Exact equality is used wherever the stored format can hold the
 * values without loss.
 */
#include "engine/opengl/texture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/opengl/scoped_bind.h"
#include "tests/engine/opengl/texture_messages.h"
#include "tests/support/gl_context.h"

namespace vessa::opengl {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::StrEq;
using testing::ThrowsMessage;

using PE = proto::PixelElementSize;
using PS = proto::PixelStructure;
using TF = proto::TextureFilter;

// Gives the in-memory bytes of the values, since Update takes bytes whatever the element size is.
// T has to be trivially copyable for the memcpy.
template <typename T>
std::vector<std::uint8_t> AsBytes(const std::vector<T>& values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Supplies the OpenGL context only; the tests ask for the error check themselves.
class TextureTest : public velorin::test::GlContextTest {};

TEST_F(TextureTest, BytePixelsRoundTripInEveryLayout) {
    // Widths whose rows are not a multiple of four bytes catch padded rows.
    const struct {
        PS::Enum structure;
        std::uint32_t components;
        glm::uvec2 size;
    } cases[] = {
        {PS::GREY, 1, {3, 2}},      {PS::GREY_ALPHA, 2, {3, 1}}, {PS::RGB, 3, {1, 3}},
        {PS::RGB_ALPHA, 4, {2, 2}}, {PS::BGR, 3, {3, 3}},        {PS::BGR_ALPHA, 4, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(PS::Enum_Name(c.structure));
        // No room for row padding, so a transfer that rounds rows up to four bytes would not
        // match.
        std::vector<std::uint8_t> pixels(c.size.x * c.size.y * c.components);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Wraps at 256, so index 8 gives 265 - 256 = 9. As 31 is odd, no value repeats within
            // 256 bytes, and a shifted or swapped component is noticed.
            pixels[i] = static_cast<std::uint8_t>(17 + 31 * i);
        }
        const Texture texture(MakeParameter(PE::BYTE, c.structure, c.size, pixels.data()));
        EXPECT_EQ(texture.GetPixelsByte(), pixels);
        EXPECT_EQ(texture.GetSize(), c.size);
        EXPECT_EQ(texture.GetPixelStructure().value(), c.structure);
        EXPECT_EQ(texture.GetPixelElementSize().value(), PE::BYTE);
        EXPECT_FALSE(texture.IsCubeMap());
    }
    ExpectNoGlError();
}

// The shown region is the whole texture until set; each fraction is kept
// within (0, 1], and one that is no fraction at all shows that whole axis.
TEST_F(TextureTest, TheShownRegionIsAFractionOfEachAxis) {
    TextureParameter parameter;
    parameter.size = {8, 4};
    parameter.pixel_element_size.set_value(PE::BYTE);
    parameter.pixel_structure.set_value(PS::RGB_ALPHA);
    Texture texture(parameter);
    EXPECT_EQ(texture.GetShownRegion(), glm::vec2(1.0f, 1.0f));
    // The free function must agree with the member on the same texture.
    EXPECT_EQ(ShownRegionOf(texture), glm::vec2(1.0f, 1.0f));
    // The axes are judged separately: 2.0 is cut to 1, while 0, -1 and not-a-number each turn into
    // 1 and leave the other axis as asked.
    for (const auto& [asked, kept] :
         {std::pair{glm::vec2(0.5f, 0.25f), glm::vec2(0.5f, 0.25f)},
          std::pair{glm::vec2(2.0f, 1.0f), glm::vec2(1.0f, 1.0f)},
          std::pair{glm::vec2(0.0f, -1.0f), glm::vec2(1.0f, 1.0f)},
          std::pair{glm::vec2(std::nanf(""), 0.75f), glm::vec2(1.0f, 0.75f)}}) {
        texture.SetShownRegion(asked);
        EXPECT_EQ(texture.GetShownRegion(), kept);
        EXPECT_EQ(ShownRegionOf(texture), kept);
    }
}

// A texture follows the window on the axes it has a divisor for, at least a
// pixel; the others, and a texture without divisors, keep their size.
TEST_F(TextureTest, FollowingTheWindowResizesTheAxesThatFollowIt) {
    TextureParameter parameter;
    parameter.size = {8, 4};
    parameter.pixel_element_size.set_value(PE::BYTE);
    parameter.pixel_structure.set_value(PS::RGB_ALPHA);
    // Without a divisor on either axis, following the window has no effect.
    Texture fixed(parameter);
    EXPECT_EQ(fixed.GetWindowDivisor(), glm::uvec2(0, 0));
    fixed.FollowWindow({100, 50});
    EXPECT_EQ(fixed.GetSize(), glm::uvec2(8, 4));

    Texture following(parameter);
    // Width follows at half the window's width; the 0 leaves the height alone.
    following.SetWindowDivisor({2, 0});
    following.FollowWindow({30, 50});
    // 30 / 2 = 15, with the height still 4 although the window is 50 high.
    EXPECT_EQ(following.GetSize(), glm::uvec2(15, 4));
    // The storage has been resized too, not just the recorded size: 15 x 4 pixels of 4 bytes.
    EXPECT_EQ(following.GetPixelsByte().size(), 15u * 4u * 4u);
    // 1 / 2 is 0 in whole numbers and is raised to one pixel, as a texture of width 0 would hold
    // nothing.
    following.FollowWindow({1, 50});
    EXPECT_EQ(following.GetSize(), glm::uvec2(1, 4));
    ExpectNoGlError();
}

// A round trip in BGR would hide a swap made in both directions, so this reads the pixel back as
// RGB through OpenGL.
TEST_F(TextureTest, BgrStoresBlueFirst) {
    const std::vector<std::uint8_t> bgr = {10, 20, 30};
    const Texture texture(MakeParameter(PE::BYTE, PS::BGR, {1, 1}, bgr.data()));
    std::vector<std::uint8_t> rgb(3);
    // glGetTexImage reads whichever texture is bound, so the binding has to surround it.
    texture.Bind();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    texture.UnBind();
    EXPECT_THAT(rgb, ElementsAre(30, 20, 10));
}

TEST_F(TextureTest, ShortHalfAndFloatPixelsRoundTrip) {
    // Includes both ends of the 16-bit range and their neighbours, which storage with fewer bits
    // would merge.
    const std::vector<std::uint16_t> shorts = {0, 1, 65535, 12345, 40000, 7, 300, 65534};
    const Texture short_texture(MakeParameter(PE::SHORT, PS::RGB_ALPHA, {2, 1}, shorts.data()));
    EXPECT_EQ(short_texture.GetPixelsShort(), shorts);

    const std::vector<std::uint16_t> grey_alpha = {5, 65535, 1000, 0, 2, 3};
    const Texture grey_texture(MakeParameter(PE::SHORT, PS::GREY_ALPHA, {3, 1}, grey_alpha.data()));
    EXPECT_EQ(grey_texture.GetPixelsShort(), grey_alpha);

    // Values a half float holds exactly.
    const std::vector<float> halves = {0.5f,    -2.0f, 1024.0f,  0.25f, 3.75f,
                                       -0.125f, 0.0f,  65504.0f, 1.0f};
    // Uploaded and read as floats although stored in 16 bits; 65504 is the largest finite half
    // float.
    const Texture half_texture(MakeParameter(PE::HALF, PS::RGB, {3, 1}, halves.data()));
    EXPECT_EQ(half_texture.GetPixelsFloat(), halves);

    // Magnitudes such as 1e30 and 1e-7 do not survive in a half float, so equality shows that 32
    // bits are stored. Negative values also show that nothing is clamped.
    const std::vector<float> floats = {1e-7f, 3.14159f, -1e20f, 0.1f, 42.0f, -0.0f, 7.5f, 1e30f};
    const Texture float_texture(MakeParameter(PE::FLOAT, PS::RGB_ALPHA, {1, 2}, floats.data()));
    EXPECT_EQ(float_texture.GetPixelsFloat(), floats);
    ExpectNoGlError();
}

TEST_F(TextureTest, PixelGettersRefuseOtherElementSizes) {
    const struct {
        PE::Enum element_size;
        // Each row carries the getter to call, so that different return types fit into one table.
        std::function<void(const Texture&)> read;
        std::string message;
    } cases[] = {
        {PE::HALF, [](const Texture& t) { t.GetPixelsByte(); },
         "Invalid format should be byte is : HALF"},
        {PE::FLOAT, [](const Texture& t) { t.GetPixelsShort(); },
         "Invalid format should be unsigned short is : FLOAT"},
        {PE::BYTE, [](const Texture& t) { t.GetPixelsFloat(); },
         "Invalid format should be float is : BYTE"},
        {PE::SHORT, [](const Texture& t) { t.GetPixelsByte(); },
         "Invalid format should be byte is : SHORT"},
        // No element size is kept as unsigned int.
        {PE::BYTE, [](const Texture& t) { t.GetPixelsInt(); },
         "Invalid format should be unsigned int is : BYTE"},
        {PE::SHORT, [](const Texture& t) { t.GetPixelsInt(); },
         "Invalid format should be unsigned int is : SHORT"},
        {PE::FLOAT, [](const Texture& t) { t.GetPixelsInt(); },
         "Invalid format should be unsigned int is : FLOAT"},
    };
    for (const auto& c : cases) {
        // Built without pixels, since the element size alone decides the refusal.
        const Texture texture(MakeParameter(c.element_size, PS::RGB_ALPHA, {2, 2}));
        EXPECT_THAT([&] { c.read(texture); }, ThrowsMessage<std::runtime_error>(StrEq(c.message)));
        // A refused read leaves nothing bound.
        EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_2D), 0);
    }
    ExpectNoGlError();
}

// The BGR layouts have an internal format for bytes only. The numbers in the messages are the
// enumeration values: 5 and 6 for the structures, 2 to 4 for the element sizes.
TEST_F(TextureTest, BgrIsForBytesOnly) {
    const struct {
        PE::Enum element_size;
        PS::Enum structure;
        std::string message;
    } cases[] = {
        {PE::SHORT, PS::BGR, "unknown structure : 5 or element size : 2"},
        {PE::HALF, PS::BGR, "unknown structure : 5 or element size : 3"},
        {PE::FLOAT, PS::BGR, "unknown structure : 5 or element size : 4"},
        {PE::FLOAT, PS::BGR_ALPHA, "unknown structure : 6 or element size : 4"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(
            [&] {
                // The constructor itself throws, so no texture object exists afterwards whose
                // destructor could tidy up.
                Texture texture(MakeParameter(c.element_size, c.structure, {2, 2}));
            },
            ThrowsMessage<std::runtime_error>(StrEq(c.message)));
    }
    // The failed construction unbinds what it bound.
    EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_2D), 0);
    ExpectNoGlError();
}

// Clearing gives defined content to a texture created without pixels.
TEST_F(TextureTest, ClearFillsAnUninitialisedTexture) {
    Texture bytes(MakeParameter(PE::BYTE, PS::RGB_ALPHA, {3, 2}));
    bytes.Clear({1.0f, 0.2f, 0.0f, 0.6f});
    std::vector<std::uint8_t> expected;
    // Each component is scaled by 255: 0.2 gives 51 and 0.6 gives 153. There is one entry for each
    // of the 3 x 2 pixels.
    for (int i = 0; i < 6; ++i) expected.insert(expected.end(), {255, 51, 0, 153});
    EXPECT_EQ(bytes.GetPixelsByte(), expected);

    Texture floats(MakeParameter(PE::FLOAT, PS::GREY_ALPHA, {1, 3}));
    // A two-component texture takes the first two values of the colour, so the alpha of GREY_ALPHA
    // comes from the second and not from the fourth. Floats are stored without clamping, hence
    // -1.5 is kept.
    floats.Clear({0.25f, -1.5f, 1000.0f, 0.0f});
    EXPECT_THAT(floats.GetPixelsFloat(), ElementsAre(0.25f, -1.5f, 0.25f, -1.5f, 0.25f, -1.5f));
    // A second clear reuses the frame buffer of the first.
    floats.Clear({2.0f, 3.0f, 0.0f, 0.0f});
    EXPECT_THAT(floats.GetPixelsFloat(), ElementsAre(2.0f, 3.0f, 2.0f, 3.0f, 2.0f, 3.0f));

    // Nothing stays bound; the viewport is left at the texture's size.
    EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(velorin::test::GetGlInteger(GL_FRAMEBUFFER_BINDING), 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A clear changes the viewport and does not put it back, so callers that draw afterwards must
    // set their own.
    EXPECT_THAT(viewport, ElementsAre(0, 0, 1, 3));
    ExpectNoGlError();
}

TEST_F(TextureTest, UpdateReplacesSizeAndPixels) {
    Texture texture(MakeParameter(PE::BYTE, PS::RGB, {1, 1}));
    // Three components for each of 3 x 2 pixels. The texture starts at 1 x 1, so the update also
    // has to grow it, and Update gets a copy so that the original stays available for comparison.
    std::vector<std::uint8_t> pixels(3 * 3 * 2);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 9);
    // bytes_per_pixel does not change the pixel description.
    texture.Update(std::vector<std::uint8_t>(pixels), {3, 2}, 1);
    EXPECT_EQ(texture.GetSize(), glm::uvec2(3, 2));
    EXPECT_EQ(texture.GetPixelStructure().value(), PS::RGB);
    EXPECT_EQ(texture.GetPixelElementSize().value(), PE::BYTE);
    EXPECT_EQ(texture.GetPixelsByte(), pixels);
    EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_2D), 0);

    const std::vector<float> floats = {1.5f, -2.0f, 0.0f, 9.0f};
    Texture float_texture(MakeParameter(PE::FLOAT, PS::GREY, {1, 1}));
    // Four floats become 16 bytes, enough for 2 x 2 grey float pixels.
    float_texture.Update(AsBytes(floats), {2, 2}, 4);
    EXPECT_EQ(float_texture.GetPixelsFloat(), floats);
    ExpectNoGlError();
}

TEST_F(TextureTest, UpdateRefusesTooFewPixels) {
    Texture texture(MakeParameter(PE::SHORT, PS::RGB_ALPHA, {1, 1}));
    // 2 x 2 pixels of four 16-bit components need 32 bytes.
    EXPECT_THAT(
        [&] {
            // One byte short, to hit the exact limit.
            texture.Update(std::vector<std::uint8_t>(31), {2, 2}, 8);
        },
        ThrowsMessage<std::runtime_error>(
            StrEq("Update of a 2x2 texture needs 32 bytes, got 31.")));
    // The amount is checked before anything changes, so a refused update leaves the old size in
    // place.
    EXPECT_EQ(texture.GetSize(), glm::uvec2(1, 1));
    ExpectNoGlError();
}

// The first clear sets up a frame buffer for one pixel. After the update, the second clear must
// reach all twelve, which fails if the old viewport or attachment is still in use.
TEST_F(TextureTest, ClearAfterGrowingCoversTheNewSize) {
    Texture texture(MakeParameter(PE::BYTE, PS::GREY, {1, 1}));
    texture.Clear({0.2f, 0.0f, 0.0f, 0.0f});
    // The new pixels are zero, so a pixel missed by the second clear stands out against 255.
    texture.Update(std::vector<std::uint8_t>(4 * 3), {4, 3}, 1);
    texture.Clear({1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(texture.GetPixelsByte(), std::vector<std::uint8_t>(12, 255));
    ExpectNoGlError();
}

TEST_F(TextureTest, FiltersAndWrapsRoundTrip) {
    Texture texture(MakeParameter(PE::BYTE, PS::RGB_ALPHA, {2, 2}));
    EXPECT_EQ(texture.GetMinFilter().value(), TF::LINEAR);
    EXPECT_EQ(texture.GetMagFilter().value(), TF::LINEAR);
    EXPECT_EQ(texture.GetWrapS().value(), TF::CLAMP_TO_EDGE);
    EXPECT_EQ(texture.GetWrapT().value(), TF::CLAMP_TO_EDGE);

    // Relies on the enumeration values being consecutive; minification also accepts the mipmap
    // filters.
    for (int filter = TF::NEAREST; filter <= TF::LINEAR_MIPMAP_LINEAR; ++filter) {
        texture.SetMinFilter(Filter(filter));
        EXPECT_EQ(texture.GetMinFilter().value(), filter);
    }
    // OpenGL allows only these two for magnification.
    for (const int filter : {TF::NEAREST, TF::LINEAR}) {
        texture.SetMagFilter(Filter(filter));
        EXPECT_EQ(texture.GetMagFilter().value(), filter);
    }
    // Unlike a cube map, a plain texture accepts clamping to the border too.
    for (int wrap = TF::CLAMP_TO_EDGE; wrap <= TF::CLAMP_TO_BORDER; ++wrap) {
        texture.SetWrapS(Filter(wrap));
        EXPECT_EQ(texture.GetWrapS().value(), wrap);
        texture.SetWrapT(Filter(wrap));
        EXPECT_EQ(texture.GetWrapT().value(), wrap);
    }
    EXPECT_THAT([&] { texture.SetWrapS(Filter(TF::INVALID)); },
                ThrowsMessage<std::runtime_error>(StrEq("Invalid texture filter : 0")));
    // The refused value left the last one from the loop in place.
    EXPECT_EQ(texture.GetWrapS().value(), TF::CLAMP_TO_BORDER);
    EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_2D), 0);
    ExpectNoGlError();
}

TEST_F(TextureTest, BindSelectsTheUnitAndUnBindKeepsIt) {
    const Texture texture(MakeParameter(PE::BYTE, PS::GREY, {1, 1}));
    // The argument is the texture unit, which becomes the active one.
    texture.Bind(5);
    EXPECT_EQ(velorin::test::GetGlInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE5);
    EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_2D),
              static_cast<GLint>(texture.GetId()));
    texture.UnBind();
    // Because the unit stays active, the binding query below looks at unit 5, where the texture
    // had been bound.
    EXPECT_EQ(velorin::test::GetGlInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE5);
    EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_2D), 0);
    glActiveTexture(GL_TEXTURE0);
    ExpectNoGlError();
}

TEST_F(TextureTest, NestedScopedBindLeavesTheTextureBound) {
    Texture texture(MakeParameter(PE::BYTE, PS::RGB_ALPHA, {2, 2}));
    {
        // Setters, getters, clears and reads bind and unbind on their own; inside this scope they
        // must leave the outer binding alone, or later calls in the block would work on no
        // texture.
        ScopedBind bound(texture, 3);
        texture.SetMinFilter(Filter(TF::NEAREST));
        EXPECT_EQ(texture.GetMinFilter().value(), TF::NEAREST);
        texture.SetWrapT(Filter(TF::REPEAT));
        texture.Clear({0.0f, 0.0f, 1.0f, 1.0f});
        // Index 2 is the blue component of the first pixel.
        EXPECT_EQ(texture.GetPixelsByte()[2], 255);
        // Still bound on unit 3, which stays the active one.
        EXPECT_EQ(velorin::test::GetGlInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
        EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_2D),
                  static_cast<GLint>(texture.GetId()));
    }
    // The end of the scope has unbound the texture; the query still refers to unit 3, which is why
    // the active unit is set back only afterwards.
    EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_2D), 0);
    glActiveTexture(GL_TEXTURE0);
    // Without a scope the setters unbind after their work.
    texture.SetMagFilter(Filter(TF::NEAREST));
    EXPECT_EQ(velorin::test::GetGlInteger(GL_TEXTURE_BINDING_2D), 0);
    ExpectNoGlError();
}

TEST_F(TextureTest, EnableMipmapBuildsTheLevels) {
    const std::vector<std::uint8_t> pixels = {0, 100, 200, 255};
    Texture texture(MakeParameter(PE::BYTE, PS::GREY, {2, 2}, pixels.data()));
    texture.EnableMipmap();
    texture.Bind();
    // Starts at 0, so a level 1 that was never built cannot pass for the expected width.
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
    std::uint8_t average = 0;
    // Level 1 of a 2 x 2 texture is a single pixel, so one byte is enough to receive it.
    glGetTexImage(GL_TEXTURE_2D, 1, GL_RED, GL_UNSIGNED_BYTE, &average);
    texture.UnBind();
    EXPECT_EQ(width, 1);
    // The mean of the four pixels is 555 / 4 = 138.75; the tolerance leaves room for different
    // rounding in drivers.
    EXPECT_NEAR(average, 139, 1);
    ExpectNoGlError();
}

TEST_F(TextureTest, DestructionDeletesTheTexture) {
    // Kept outside the block, because the id is needed after the texture is gone.
    std::uint32_t id = 0;
    {
        Texture texture(MakeParameter(PE::BYTE, PS::GREY, {1, 1}));
        // The clear makes the texture use a frame buffer first, so destruction is tested with that
        // in place as well.
        texture.Clear({0.0f, 0.0f, 0.0f, 0.0f});
        id = texture.GetId();
        EXPECT_TRUE(glIsTexture(id));
    }
    EXPECT_FALSE(glIsTexture(id));
    ExpectNoGlError();
}

}  // namespace
}  // namespace vessa::opengl
