#include "client/play/dynamic_resolution.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace velorin {
namespace {

constexpr double kTarget = 30.0;
constexpr double kFloor = 0.1;

// A machine whose frame takes fixed seconds plus per_pixel seconds times the
// share of the full size's pixels drawn (the scale squared).
struct Machine {
    double fixed;
    double per_pixel;
    double FrameSeconds(double scale) const { return fixed + per_pixel * scale * scale; }
};

// Plays seconds of frames on the machine; returns the scale after each frame.
std::vector<double> Play(DynamicResolution& control, const Machine& machine, double seconds) {
    std::vector<double> scales;
    double played = 0.0;
    while (played < seconds) {
        const double frame = machine.FrameSeconds(control.Scale());
        played += frame;
        scales.push_back(control.Next(frame, kFloor));
    }
    return scales;
}

int Changes(const std::vector<double>& scales) {
    int changes = 0;
    for (std::size_t i = 1; i < scales.size(); ++i) changes += scales[i] != scales[i - 1] ? 1 : 0;
    return changes;
}

struct MachineCase {
    std::string name;
    Machine machine;
    // The scale it settles at lies within this range.
    double least;
    double most;
    friend void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.name; }
};

class SettlingTest : public testing::TestWithParam<MachineCase> {};

// After a few seconds the scale settles, at the full size on a machine that
// draws it at the target rate, lower where it does not; there it keeps the
// frames at the target rate or faster, and stays put.
TEST_P(SettlingTest, SettlesWhereFramesKeepToTheTarget) {
    DynamicResolution control(kTarget);
    const Machine& machine = GetParam().machine;
    Play(control, machine, 10.0);
    const std::vector<double> settled = Play(control, machine, 60.0);
    EXPECT_EQ(Changes(settled), 0) << "the scale pumps";
    EXPECT_GE(control.Scale(), GetParam().least);
    EXPECT_LE(control.Scale(), GetParam().most);
    if (control.Scale() > kFloor) {
        EXPECT_LE(machine.FrameSeconds(control.Scale()), 1.15 / kTarget);
    }
    EXPECT_NEAR(control.FramesPerSecond(), 1.0 / machine.FrameSeconds(control.Scale()), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Machines, SettlingTest,
                         testing::Values(
                             // A graphics card: the full size at 100 frames a second.
                             MachineCase{"Fast", {0.004, 0.006}, 1.0, 1.0},
                             // Just fast enough for the full size.
                             MachineCase{"AtTheTarget", {0.005, 0.027}, 1.0, 1.0},
                             // A software rasteriser: 2.4 frames a second at the full size.
                             MachineCase{"Software", {0.008, 0.41}, 0.2, 0.3},
                             // A little too slow: a little lower.
                             MachineCase{"SlightlySlow", {0.005, 0.04}, 0.7, 0.95},
                             // So slow that even the floor misses the target: the floor.
                             MachineCase{"HopelesslySlow", {0.05, 2.0}, kFloor, kFloor}),
                         test::CaseName());

// Slow frames lower the scale within a second or two; once the machine is
// fast again (another program stopped), the scale climbs back to the full
// size, more slowly, and stays there.
TEST(DynamicResolutionTest, SlowFramesLowerQuicklyAndFastFramesRaiseBackToTheCeiling) {
    DynamicResolution control(kTarget);
    const std::vector<double> slow = Play(control, {0.008, 0.41}, 2.0);
    EXPECT_LT(control.Scale(), 0.4);
    EXPECT_LE(slow.size(), 30u);

    const Machine fast{0.004, 0.006};
    const std::vector<double> rising = Play(control, fast, 4.0);
    EXPECT_GT(control.Scale(), slow.back());
    EXPECT_LT(control.Scale(), 1.0) << "raised slowly, a step a second";
    Play(control, fast, 20.0);
    EXPECT_EQ(control.Scale(), 1.0);
}

// A window drag or a hidden window's throttled frames: two frames far longer
// than the others are hitches, not the new cost of a frame.
TEST(DynamicResolutionTest, TwoLongFramesChangeNothing) {
    DynamicResolution control(kTarget);
    const Machine fast{0.004, 0.006};
    Play(control, fast, 3.0);
    ASSERT_EQ(control.Scale(), 1.0);
    EXPECT_EQ(control.Next(0.8, kFloor), 1.0);
    EXPECT_EQ(control.Next(1.2, kFloor), 1.0);
    const std::vector<double> after = Play(control, fast, 3.0);
    EXPECT_EQ(Changes(after), 0);
    EXPECT_EQ(control.Scale(), 1.0);
}

// When the machine itself becomes slow, long frames go on: after the hitches
// they count, and the scale goes down within a second.
TEST(DynamicResolutionTest, LastingSlowFramesAreNoHitches) {
    DynamicResolution control(kTarget);
    Play(control, {0.004, 0.006}, 3.0);
    const std::vector<double> slow = Play(control, {0.008, 0.41}, 1.5);
    EXPECT_LT(control.Scale(), 0.4);
    EXPECT_LE(slow.size(), 12u);
}

// Frames slow for reasons other than pixels (the game's own work, a
// throttled window): a lowering that does not help is taken back, and the
// scale stays where it was instead of going down to the floor.
TEST(DynamicResolutionTest, LoweringStopsWhenItStopsHelping) {
    DynamicResolution control(kTarget);
    const Machine busy{0.05, 0.0};
    Play(control, busy, 5.0);
    const std::vector<double> later = Play(control, busy, 30.0);
    EXPECT_EQ(control.Scale(), 1.0);
    EXPECT_EQ(Changes(later), 0) << "the scale pumps";

    // Part pixels, part other work: lowered while it helps, then kept.
    DynamicResolution mixed(kTarget);
    const Machine partly{0.04, 0.06};
    Play(mixed, partly, 10.0);
    const std::vector<double> settled = Play(mixed, partly, 30.0);
    EXPECT_EQ(Changes(settled), 0) << "the scale pumps";
    EXPECT_GT(mixed.Scale(), 0.3);
    EXPECT_LT(mixed.Scale(), 1.0);
    EXPECT_LT(partly.FrameSeconds(mixed.Scale()), partly.FrameSeconds(1.0) * 0.6);
}

// The frame rate is that of about the last second: a long frame is
// forgotten once a second of frames has come after it, however few they are.
TEST(DynamicResolutionTest, TheFrameRateCountsTheLastSecond) {
    DynamicResolution control(0.0);
    for (int frame = 0; frame < 10; ++frame) control.Next(0.2, kFloor);
    EXPECT_NEAR(control.FramesPerSecond(), 5.0, 1e-9);
    control.Next(3.0, kFloor);
    EXPECT_NEAR(control.FramesPerSecond(), 1.0 / 3.0, 1e-9);
    for (int frame = 0; frame < 6; ++frame) control.Next(0.2, kFloor);
    EXPECT_NEAR(control.FramesPerSecond(), 5.0, 1e-9);
}

TEST(DynamicResolutionTest, NeverBelowTheFloorAndAtOnceUpToARaisedFloor) {
    DynamicResolution control(kTarget);
    const Machine slow{0.0, 2.0};
    for (int frame = 0; frame < 100; ++frame) control.Next(slow.FrameSeconds(control.Scale()), 0.3);
    EXPECT_EQ(control.Scale(), 0.3);
    control.Next(slow.FrameSeconds(control.Scale()), 0.5);
    EXPECT_EQ(control.Scale(), 0.5);
}

TEST(DynamicResolutionTest, WithoutATargetTheFullSizeAlwaysDraws) {
    DynamicResolution control(0.0);
    EXPECT_FALSE(control.IsOn());
    for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(control.Next(0.5, kFloor), 1.0);
    EXPECT_NEAR(control.FramesPerSecond(), 2.0, 1e-6);
}

// A frame time that is no time, negative or not a number changes nothing.
TEST(DynamicResolutionTest, MeaninglessFrameTimesAreIgnored) {
    DynamicResolution control(kTarget);
    for (const double nonsense :
         {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        for (int frame = 0; frame < 10; ++frame) control.Next(nonsense, kFloor);
    }
    EXPECT_EQ(control.Scale(), 1.0);
    EXPECT_EQ(control.FramesPerSecond(), 0.0);
}

}  // namespace
}  // namespace velorin
