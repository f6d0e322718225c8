/*
 * Checks how an equirectangular panorama becomes a cube map, from the small pure helpers up to the
 * finished render. The face size and template tests need no graphics context. The fixture tests
 * write a synthetic gradient panorama to a temporary directory and load it on a GL context. One
 * reads the six faces back and compares texels with the longitude and latitude of the direction
 * they stand for. The other builds a level inside a private asset tree with an altered template,
 * and expects the failure to surface from the outer build.
 */
#include "engine/equirectangular.h"

#include <cmath>
#include <fstream>
#include <numbers>

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/level_builder.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace vessa::file {
namespace {

using velorin::test::ReadFile;
using velorin::test::ScopedWorkingDirectory;
using velorin::test::TempDir;

proto::PixelElementSize Byte() {
    proto::PixelElementSize element;
    element.set_value(proto::PixelElementSize::BYTE);
    return element;
}

proto::PixelStructure Rgba() {
    proto::PixelStructure structure;
    structure.set_value(proto::PixelStructure::RGB_ALPHA);
    return structure;
}

TEST(EquirectangularTest, FaceSizeIsTheLargestPowerOfTwoNotAboveTheHeight) {
    // A height of 1000 gives 512 because the next power, 1024, is already too large. Zero has no
    // power of two at or below it, so the expected answer there is 1 and a face never has zero
    // size.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 2}, {1000, 512}, {1024, 1024}, {2048, 2048}};
    for (const auto& [height, face] : cases)
        EXPECT_EQ(EquirectangularFaceSize(height), face) << height;
}

TEST(EquirectangularTest, TemplatePlaceholdersAreReplacedInOrder) {
    proto::PixelElementSize element;
    element.set_value(proto::PixelElementSize::FLOAT);
    proto::PixelStructure structure;
    structure.set_value(proto::PixelStructure::RGB);
    // The file name itself contains <x>, and the expected text has pano2048.png, so the file name
    // must go in before the sizes do. The same case pins that backslashes turn into forward
    // slashes, which keeps them from acting as JSON escapes, and that a second <x> is replaced as
    // well.
    const std::string text = FillEquirectangularTemplate(
        R"({"f": "<filename>", "e": "<pixel_element_size>", "s": "<pixel_structure>", "x": <x>, "y": <y>, "again": "<x>"})",
        "C:\\sky\\pano<x>.png", element, structure, 2048);
    EXPECT_EQ(
        text,
        R"({"f": "C:/sky/pano2048.png", "e": "FLOAT", "s": "RGB", "x": 2048, "y": 2048, "again": "2048"})");
}

// A panorama whose red channel grows with longitude (left to right) and green
// with latitude (bottom to top), so each cube texel tells where it sampled.
class EquirectangularRenderTest : public velorin::test::GlContextTest {
  protected:
    // Twice as wide as high, so a pixel spans the same angle both ways: 360/256 and 180/128
    // degrees are both about 1.4.
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 128;

    std::filesystem::path WritePanorama() {
        std::vector<std::uint8_t> pixels;
        for (int row = 0; row < kHeight; ++row) {  // the file's first row is the top
            for (int x = 0; x < kWidth; ++x) {
                // The half moves the sample to the pixel centre: column 0 stores 0 and column 255
                // stores 255.
                pixels.push_back(
                    static_cast<std::uint8_t>(std::lround(255.0 * (x + 0.5) / kWidth)));
                // Rows are counted from the bottom here, so the top row stores 254 and the last
                // one 1.
                pixels.push_back(static_cast<std::uint8_t>(
                    std::lround(255.0 * (kHeight - row - 0.5) / kHeight)));
                pixels.push_back(0);
                pixels.push_back(255);
            }
        }
        const auto path = dir_.Path() / "panorama.png";
        stbi_flip_vertically_on_write(0);  // process-wide: whatever wrote before
        stbi_write_png(path.string().c_str(), kWidth, kHeight, 4, pixels.data(), kWidth * 4);
        return path;
    }

    TempDir dir_;
};

// The direction OpenGL samples for texel (s, t) of a cube face.
glm::vec3 CubeDirection(int face, float s, float t) {
    // Texture coordinates from 0 to 1 become -1 to 1, so s = t = 0.5 is the centre of a face and
    // yields its bare axis.
    const float sc = 2 * s - 1;
    const float tc = 2 * t - 1;
    // Faces follow OpenGL's order +X, -X, +Y, -Y, +Z, -Z. The result lies on the cube, not on the
    // unit sphere, so the caller has to normalize it before taking an arcsine.
    switch (face) {
        case 0:
            return {1, -tc, -sc};
        case 1:
            return {-1, -tc, sc};
        case 2:
            return {sc, 1, tc};
        case 3:
            return {sc, -1, -tc};
        case 4:
            return {sc, -tc, 1};
        default:
            return {-sc, -tc, -1};
    }
}

TEST_F(EquirectangularRenderTest, EveryFaceHoldsThePanoramaInTheCubeMapsOwnOrientation) {
    const auto cube_map = LoadCubeMapTextureFromFile(WritePanorama(), Byte(), Rgba());
    ASSERT_NE(cube_map, nullptr);
    EXPECT_TRUE(cube_map->IsCubeMap());
    const std::uint32_t face_size = EquirectangularFaceSize(kHeight);
    ASSERT_EQ(cube_map->GetSize(), glm::uvec2(face_size));
    const auto pixels = cube_map->GetPixelsByte();
    // The height 128 is itself a power of two, so this is 6 * 128 * 128 * 4 = 393216 bytes, one
    // face after another.
    ASSERT_EQ(pixels.size(), std::size_t{6} * face_size * face_size * 4);

    const float pi = std::numbers::pi_v<float>;
    int checked = 0;
    for (int face = 0; face < 6; ++face) {
        for (const float s : {0.2f, 0.5f, 0.8f}) {
            for (const float t : {0.2f, 0.5f, 0.8f}) {
                const glm::vec3 direction = glm::normalize(CubeDirection(face, s, t));
                // The angle runs from -pi to pi, so +X lands at u = 0.5, +Z at 0.75, and -X on the
                // seam where 0 meets 1.
                const float u = std::atan2(direction.z, direction.x) / (2 * pi) + 0.5f;
                // Straight down is 0, the horizon 0.5 and straight up 1, matching the green
                // gradient.
                const float v = std::asin(direction.y) / pi + 0.5f;
                // Truncation picks the texel that contains the point: 0.2 * 128 = 25.6 gives
                // column 25. The tolerance of 8 below absorbs the distance to that texel's centre.
                const auto column = static_cast<std::size_t>(s * face_size);
                const auto row = static_cast<std::size_t>(t * face_size);
                const std::uint8_t* texel =
                    &pixels[((static_cast<std::size_t>(face) * face_size + row) * face_size +
                             column) *
                            4];
                SCOPED_TRACE(testing::Message() << "face " << face << " s " << s << " t " << t);
                EXPECT_NEAR(texel[1], 255 * v, 8);
                // Longitude wraps at the panorama's left and right edges.
                if (u > 0.05f && u < 0.95f && std::abs(direction.y) < 0.9f) {
                    EXPECT_NEAR(texel[0], 255 * u, 8);
                    // Directions close to the poles are left out too, since a tiny step there
                    // swings the longitude widely.
                    ++checked;
                }
            }
        }
    }
    // Of the 54 sampled points, 47 pass the filter. The bound keeps the red check from silently
    // passing because nothing was compared.
    EXPECT_GT(checked, 20);
}

TEST_F(EquirectangularRenderTest, TemplateWithoutOutputTextureFailsTheOuterBuild) {
    const auto panorama = WritePanorama();
    // A private asset tree: the shipped shaders, and a template that names its
    // output differently.
    const std::filesystem::path source = std::filesystem::current_path();
    for (const char* shader :
         {"display.vert", "display.frag", "equirectangular.vert", "equirectangular.frag"}) {
        dir_.WriteFile(std::filesystem::path("asset/shader/opengl") / shader,
                       ReadFile(source / "asset/shader/opengl" / shader));
    }
    std::string text = ReadFile(source / "asset/json/equirectangular.json");
    // The 15 characters are the name plus its two quotes. The replacement does not contain the
    // searched text, so the loop ends once the last occurrence is gone.
    for (std::size_t at; (at = text.find("\"OutputTexture\"")) != std::string::npos;) {
        text.replace(at, 15, "\"Faces\"");
    }
    dir_.WriteFile("asset/json/equirectangular.json", text);
    // Switched only now, because the source path above had to be taken from the original working
    // directory. From here on, relative paths resolve inside the private tree.
    ScopedWorkingDirectory cwd(dir_.Path());

    try {
        proto::LoadLevelFromString(
            {4, 4}, R"({"defaultTextureName": "sky", "textures": [{"name": "sky", "cubemap": true,
                "fileName": "panorama.png", "pixelElementSize": {"value": "BYTE"},
                "pixelStructure": {"value": "RGB_ALPHA"}}]})");
        FAIL() << "expected the build to fail";
    } catch (const std::runtime_error& e) {
        // The message names the texture the level asked for, not the inner template that caused
        // the failure.
        EXPECT_STREQ(e.what(), "Could not load texture: panorama.png");
    }
}

}  // namespace
}  // namespace vessa::file
