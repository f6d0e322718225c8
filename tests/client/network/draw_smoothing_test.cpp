// How a change of a character's place is drawn: small ones fade over a few
// frames, large ones and broken numbers at once.
#include "client/network/draw_smoothing.h"

#include <cmath>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "rules/vector_math.h"
#include "tests/support/case_name.h"

namespace velorin {
namespace {

struct ChangeCase {
    const char* name;
    friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
    // How far the character is placed from where it was drawn.
    double jump;
    bool glides;
};

class DrawSmoothingTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(DrawSmoothingTest, SmallChangesFadeLargeOnesAreDrawnAtOnce) {
    const ChangeCase& c = GetParam();
    DrawSmoothing smoothing;
    smoothing.Moved("amy", MakeVector3(c.jump, 0, 0), MakeVector3(0, 0, 0), 10.0);
    const double at_once = Length(smoothing.OffsetAt("amy", 10.0));
    if (!c.glides) {
        EXPECT_EQ(at_once, 0.0);
        return;
    }
    EXPECT_NEAR(at_once, c.jump, 1e-12);
    EXPECT_NEAR(Length(smoothing.OffsetAt("amy", 10.0 + DrawSmoothing::kFadeSeconds)),
                c.jump / std::exp(1.0), 1e-9);
    EXPECT_LT(Length(smoothing.OffsetAt("amy", 10.5)), 0.01 * c.jump);
    EXPECT_EQ(Length(smoothing.OffsetAt("bob", 10.0)), 0.0);
    smoothing.Retain([](const std::string& name) { return name != "amy"; });
    EXPECT_EQ(Length(smoothing.OffsetAt("amy", 10.0)), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DrawSmoothingTest,
    testing::Values(ChangeCase{"AFractionOfAUnit", 0.3, true},
                    ChangeCase{"AsFarAsItGlides", DrawSmoothing::kSnapDistance, true},
                    ChangeCase{"TooFarToHide", DrawSmoothing::kSnapDistance + 0.01, false},
                    ChangeCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), false}),
    test::CaseName());

}  // namespace
}  // namespace velorin
