/*
 * Checks the two calculations that place a picture in a view: the largest size that keeps its
 * shape, and whether its shown part has the view's shape closely enough to fill it. Fixed cases
 * pin both answers, then a sweep over many scales guards the tolerance against rounding to whole
 * pixels.
 */
#include "engine/opengl/gui/picture_fit.h"

#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <glm/common.hpp>

#include "tests/support/case_name.h"

namespace vessa::opengl::gui {
namespace {

TEST(FitPictureTest, FitsTheShapeIntoTheWidthOrTheHeight) {
    // The smaller ratio of the two axes decides: min(3.2, 2.4) gives 240 x 240 here, min(1.6, 2.4)
    // gives 320 x 160 below.
    EXPECT_EQ(FitPicture({320.0f, 240.0f}, {100.0f, 100.0f}), glm::vec2(240.0f, 240.0f));
    EXPECT_EQ(FitPicture({320.0f, 240.0f}, {200.0f, 100.0f}), glm::vec2(320.0f, 160.0f));
}

struct FillCase {
    std::string name;
    glm::vec2 view;
    glm::vec2 texture;
    // Fraction of the texture shown on each axis; texture times region gives the shape to judge,
    // so {0.5, 1} of 1920 x 1080 counts as 960 x 1080.
    glm::vec2 region;
    bool fills;
    friend void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }
};

class FillsViewTest : public testing::TestWithParam<FillCase> {};

// Size alone does not matter, except that a region under one texel (0.192 x 0.108 in the last
// case) must not fill, although its shape matches.
INSTANTIATE_TEST_SUITE_P(
    Pictures, FillsViewTest,
    testing::Values(
        FillCase{"TheWholeTextureOfTheViewsSize", {1920, 1080}, {1920, 1080}, {1, 1}, true},
        FillCase{"AQuarterOfEachAxis", {1920, 1080}, {1920, 1080}, {0.25f, 0.25f}, true},
        FillCase{"ATextureOfTheViewsShape", {1920, 1080}, {1280, 720}, {1, 1}, true},
        FillCase{"HalfTheWidthOnly", {1920, 1080}, {1920, 1080}, {0.5f, 1}, false},
        FillCase{"ASquareTexture", {1920, 1080}, {512, 512}, {1, 1}, false},
        FillCase{"AViewLessABar", {1920, 1040}, {1920, 1080}, {1, 1}, false},
        FillCase{"LessThanAPixel", {1920, 1080}, {1920, 1080}, {0.0001f, 0.0001f}, false}),
    velorin::test::CaseName());

TEST_P(FillsViewTest, JudgesTheShape) {
    EXPECT_EQ(FillsView(GetParam().view, GetParam().texture, GetParam().region), GetParam().fills);
}

// The world drawn at a scale is cut at whole pixels on each axis, which bends
// its shape a little: at every scale it still fills the view it was drawn for.
TEST(FillsViewScaleTest, EveryScaleOfTheWindowsShapeFillsIt) {
    for (const glm::vec2 size :
         {glm::vec2(1920, 1080), glm::vec2(1280, 720), glm::vec2(960, 540)}) {
        for (int thousandths = 200; thousandths <= 1000; ++thousandths) {
            const float scale = static_cast<float>(thousandths) / 1000.0f;
            // At 0.201, 1280 x 720 becomes 257 x 145, a ratio of about 1.772 instead of 1.778, so
            // an exact comparison would fail.
            const glm::vec2 drawn = glm::max(glm::round(size * scale), glm::vec2(1.0f));
            ASSERT_TRUE(FillsView(size, size, drawn / size))
                << size.x << "x" << size.y << " at " << scale;
        }
    }
}

}  // namespace
}  // namespace vessa::opengl::gui
