/*
 * Feeds key, mouse button, motion and wheel events straight into an InputAcquisition and checks
 * the axes, flags and running totals it then reports. Every test builds its own object, so no held
 * key or sum carries over from one to another. Key combinations run from a table of cases, while
 * releases, buttons and mouse totals have tests of their own because there the order of events
 * matters.
 */
#include "client/play/input_acquisition.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velorin {
namespace {

struct KeysCase {
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    std::string name;
    // Pressed in this order; a key may appear twice, and the repeat must not count again: w, w
    // gives 1, not 2.
    std::vector<char> held;
    float vertical;
    float horizontal;
    // False when opposite keys cancel on both axes, even though keys are held.
    bool moving;
    // GoogleTest finds this by argument-dependent lookup and shows the case's name in its
    // messages.
    friend void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }
};

class MovementKeysTest : public testing::TestWithParam<KeysCase> {};

TEST_P(MovementKeysTest, HeldKeysGiveTheDirectionAndWhetherItMoves) {
    InputAcquisition input;
    for (const char key : GetParam().held) EXPECT_TRUE(input.KeyPressed(key, 0.016));
    EXPECT_EQ(input.GetVertical(), GetParam().vertical);
    EXPECT_EQ(input.GetHorizontal(), GetParam().horizontal);
    EXPECT_EQ(input.IsMoving(), GetParam().moving);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MovementKeysTest,
    testing::Values(KeysCase{"nothing", {}, 0, 0, false}, KeysCase{"w", {'w'}, 1, 0, true},
                    KeysCase{"s", {'s'}, -1, 0, true}, KeysCase{"a", {'a'}, 0, -1, true},
                    KeysCase{"d", {'d'}, 0, 1, true}, KeysCase{"w_d", {'w', 'd'}, 1, 1, true},
                    KeysCase{"s_a", {'s', 'a'}, -1, -1, true},
                    KeysCase{"w_s", {'w', 's'}, 0, 0, false},
                    KeysCase{"a_d", {'a', 'd'}, 0, 0, false},
                    KeysCase{"w_s_a_d", {'w', 's', 'a', 'd'}, 0, 0, false},
                    KeysCase{"w_s_a", {'w', 's', 'a'}, 0, -1, true},
                    // Key codes are SDL's: letters are lower case, so these are not W or D.
                    KeysCase{"upper_case", {'W', 'D'}, 0, 0, false},
                    KeysCase{"w_twice", {'w', 'w'}, 1, 0, true}),
    [](const testing::TestParamInfo<KeysCase>& param_info) { return param_info.param.name; });

TEST(InputAcquisitionTest, ReleasingAKeyForgetsOnlyThatKey) {
    InputAcquisition input;
    input.KeyPressed('w', 0.0);
    input.KeyPressed('s', 0.0);
    input.KeyPressed(' ', 0.0);
    // W and S cancel to 0, and the space bar does not count as movement.
    EXPECT_FALSE(input.IsMoving());
    EXPECT_TRUE(input.KeyReleased('s', 0.0));
    EXPECT_EQ(input.GetVertical(), 1.0f);
    EXPECT_TRUE(input.IsJumpHeld());
    input.KeyReleased(' ', 0.0);
    EXPECT_FALSE(input.IsJumpHeld());
    // Releasing a key that is not held changes nothing.
    input.KeyReleased('d', 0.0);
    EXPECT_EQ(input.GetVertical(), 1.0f);
    EXPECT_EQ(input.GetHorizontal(), 0.0f);
}

TEST(InputAcquisitionTest, KeysWithTheHighBitSetAreKeptApartFromLetters) {
    InputAcquisition input;
    // 0xF7 shares its low seven bits with 'w' (0x77).
    input.KeyPressed(static_cast<char>(0xF7), 0.0);
    EXPECT_FALSE(input.IsMoving());
    input.KeyPressed('w', 0.0);
    // If codes were cut to seven bits, this release would drop W and the vertical axis would read
    // 0.
    input.KeyReleased(static_cast<char>(0xF7), 0.0);
    EXPECT_EQ(input.GetVertical(), 1.0f);
}

// Every press marks buttons 1, 2 and 3, so any button boosts; every release
// clears them, whichever button it was.
TEST(InputAcquisitionTest, AnyMouseButtonBoostsAndAnyReleaseStops) {
    for (const char button : {1, 2, 4, 8, 16}) {
        InputAcquisition input;
        EXPECT_FALSE(input.IsBoostHeld());
        EXPECT_TRUE(input.MousePressed(button, 0.0));
        EXPECT_TRUE(input.IsBoostHeld()) << "button " << int{button};
        // Releases a different button from the one pressed: 4 after 1, otherwise 1.
        EXPECT_TRUE(input.MouseReleased(button == 1 ? 4 : 1, 0.0));
        EXPECT_FALSE(input.IsBoostHeld()) << "button " << int{button};
    }
}

TEST(InputAcquisitionTest, MouseMotionAndWheelAddUpAndAreNeverReset) {
    InputAcquisition input;
    EXPECT_EQ(input.GetMouse(), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(input.GetWheel(), 0.0f);
    // The position is ignored: only the relative motion counts.
    EXPECT_TRUE(input.MouseMoved({500.0f, 400.0f}, {3.0f, -2.0f}, 0.0));
    // The totals must survive a new frame, since UpdateCamera zooms by the wheel's change from the
    // last total it saw.
    input.NextFrame();
    input.MouseMoved({0.0f, 0.0f}, {-1.5f, 10.0f}, 0.0);
    EXPECT_TRUE(input.MouseWheel(1.0f, 0.0));
    input.NextFrame();
    input.MouseWheel(2.0f, 0.0);
    input.MouseWheel(-0.5f, 0.0);
    input.NextFrame();
    // x is 3 - 1.5 and y is -2 + 10; the wheel is 1 + 2 - 0.5. These values are exact in binary,
    // so plain equality holds.
    EXPECT_EQ(input.GetMouse(), glm::vec2(1.5f, 8.0f));
    EXPECT_EQ(input.GetWheel(), 2.5f);
}

}  // namespace
}  // namespace velorin
