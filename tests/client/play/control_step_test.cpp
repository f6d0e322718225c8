#include "client/play/control_step.h"

#include <chrono>
#include <cmath>
#include <deque>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/logger.h"
#include "rules/vector_math.h"
#include "tests/client/test_log.h"
#include "tests/support/case_name.h"

namespace velorin {
namespace {

// The game rules of every case: jump 5, walk 2, boost 10, friction 0.5.
constexpr double kVerticalSpeed = 5.0;
constexpr double kHorizontalSpeed = 2.0;
constexpr double kBoostSpeed = 10.0;
constexpr double kFriction = 0.5;
// Mass e makes ln(mass) 1, so walking's grip k is friction x dt = 0.1 at dt 0.2.
const double kMassE = std::exp(1.0);
constexpr double kDt = 0.2;
constexpr char kName[] = "me";

void ExpectVector(const proto::Vector3& v, double x, double y, double z) {
    EXPECT_NEAR(v.x(), x, 1e-9);
    EXPECT_NEAR(v.y(), y, 1e-9);
    EXPECT_NEAR(v.z(), z, 1e-9);
}

// The own character standing on the top of a ground sphere (normal +z), moving
// at the velocity given, and a clock whose steps are dt apart.
class ControlStepTest : public testing::Test {
  protected:
    ControlStepTest() {
        proto::PlayerParameter rules;
        rules.set_vertical_speed(kVerticalSpeed);
        rules.set_horizontal_speed(kHorizontalSpeed);
        rules.set_boost_speed(kBoostSpeed);
        rules.set_friction(kFriction);
        world_.SetPlayerParameter(rules);
        world_.SetOwnName(kName);
    }

    void Place(const proto::Vector3& velocity, double mass = kMassE,
               proto::StatusEnum status = proto::STATUS_ON_GROUND) {
        proto::Character character;
        character.set_name(kName);
        character.mutable_physic()->set_mass(mass);
        character.mutable_physic()->set_radius(1.0);
        *character.mutable_physic()->mutable_position() = MakeVector3(0, 0, 101);
        *character.mutable_physic()->mutable_position_dt() = velocity;
        *character.mutable_normal() = MakeVector3(0, 0, 1);
        character.set_status_enum(status);
        world_.Update({}, {character}, 0.0);
    }

    // One control step, dt after the previous one, with the world's character.
    ControlResult Step(const glm::vec3& move_direction = {1.0f, 0.0f, 0.0f}, double dt = kDt) {
        return StepWith(world_.GetCharacter(kName), move_direction, dt);
    }

    ControlResult StepWith(const proto::Character& character, const glm::vec3& move_direction,
                           double dt) {
        now_ += dt;
        return ControlOwnCharacter(character, input_, move_direction, world_, clock_,
                                   vessa::Logger::GetInstance());
    }

    proto::Character Own() const { return world_.GetCharacter(kName); }

    void SetUp() override { clock_.Next(); }  // the first step has nothing to measure from

    WorldSimulator world_;
    InputAcquisition input_;
    double now_ = 1000.0;
    StepClock clock_{[this] { return now_; }};
};

TEST(StepClockTest, MeasuresFromThePreviousStepAndStartsAtZero) {
    std::deque<double> times = {50.0, 50.25, 51.0, 51.0};
    StepClock clock([&times] {
        const double now = times.front();
        times.pop_front();
        return now;
    });
    EXPECT_EQ(clock.Next(), 0.0);
    EXPECT_EQ(clock.Next(), 0.25);
    EXPECT_EQ(clock.Next(), 0.75);
    EXPECT_EQ(clock.Next(), 0.0);
}

// The process's clock is not made anew for each play state: a step after
// another measures the time between them, where a fresh clock would give 0.
TEST(StepClockTest, EveryPlayStateSharesOneClock) {
    ControlStepClock().Next();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(ControlStepClock().Next(), 0.015);
}

// Without keys the speed decays by (1 - friction dt speed^2): 1 - 0.5 x 0.2 x 4
// = 0.6 at speed 2. The decay applies to the world's own copy, not the copy
// the step was given.
TEST_F(ControlStepTest, WithoutKeysTheWorldsCopySlowsDown) {
    Place(MakeVector3(2, 0, 0));
    proto::Character stale = Own();
    *stale.mutable_physic()->mutable_position_dt() = MakeVector3(9, 9, 9);
    *stale.mutable_physic()->mutable_position() = MakeVector3(5, 5, 5);
    const ControlResult result = StepWith(stale, {1.0f, 0.0f, 0.0f}, kDt);
    EXPECT_FALSE(result.jumped);
    EXPECT_FALSE(result.boosted);
    ExpectVector(Own().physic().position_dt(), 1.2, 0, 0);
    ExpectVector(Own().physic().position(), 0, 0, 101);
    // Again: 1 - 0.5 x 0.2 x 1.44 = 0.856.
    Step();
    ExpectVector(Own().physic().position_dt(), 1.2 * 0.856, 0, 0);
}

struct SlowFrameCase {
    std::string name;
    double dt;
    friend void PrintTo(const SlowFrameCase& c, std::ostream* os) { *os << c.name; }
};

class SlowFrameTest : public ControlStepTest, public testing::WithParamInterface<SlowFrameCase> {};

// Right after a boost (speed 10) with no key held, friction x dt x speed^2 is
// 5 at a frame of 0.1 s: the damping factor stops at 0 instead of reversing
// the velocity and growing it from frame to frame. Whatever the frame time,
// the speed never reverses and never grows.
TEST_P(SlowFrameTest, DampingNeverReversesOrGrowsTheSpeed) {
    Place(MakeVector3(kBoostSpeed, 0, 0));
    double previous = kBoostSpeed;
    for (int frame = 0; frame < 8; ++frame) {
        Step({1.0f, 0.0f, 0.0f}, GetParam().dt);
        const proto::Vector3& velocity = Own().physic().position_dt();
        EXPECT_GE(velocity.x(), 0.0) << "frame " << frame;
        EXPECT_LE(velocity.x(), previous) << "frame " << frame;
        EXPECT_EQ(velocity.y(), 0.0);
        EXPECT_EQ(velocity.z(), 0.0);
        previous = velocity.x();
    }
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, SlowFrameTest,
                         testing::Values(SlowFrameCase{"Fast60fps", 1.0 / 60.0},
                                         SlowFrameCase{"Edge25fps", 0.02},
                                         SlowFrameCase{"Slow10fps", 0.1},
                                         SlowFrameCase{"Software2fps", 0.5},
                                         SlowFrameCase{"Stall3s", 3.0}),
                         test::CaseName());

// In the air nothing is controlled, but the step's clock still moves on: the
// next step on the ground measures from the step in the air.
TEST_F(ControlStepTest, InTheAirNothingChangesButTheClockMovesOn) {
    Place(MakeVector3(2, 0, 0), kMassE, proto::STATUS_JUMPING);
    input_.KeyPressed('w', 0.0);
    input_.KeyPressed(' ', 0.0);
    input_.MousePressed(1, 0.0);
    const ControlResult result = Step();
    EXPECT_FALSE(result.jumped);
    EXPECT_FALSE(result.boosted);
    ExpectVector(Own().physic().position_dt(), 2, 0, 0);
    EXPECT_EQ(Own().status_enum(), proto::STATUS_JUMPING);

    Place(MakeVector3(2, 0, 0));
    input_ = InputAcquisition();
    Step({1.0f, 0.0f, 0.0f}, 0.1);  // 1 - 0.5 x 0.1 x 4 = 0.8
    ExpectVector(Own().physic().position_dt(), 1.6, 0, 0);
}

// W with S (and A with D, or neither) cancel out: no movement, so the speed decays.
TEST_F(ControlStepTest, OpposedKeysAreNoMovement) {
    for (const std::vector<char>& keys :
         std::vector<std::vector<char>>{{'w', 's'}, {'w', 's', 'a', 'd'}, {'a', 'd'}}) {
        Place(MakeVector3(2, 0, 0));
        input_ = InputAcquisition();
        for (const char key : keys) input_.KeyPressed(key, 0.0);
        Step();
        ExpectVector(Own().physic().position_dt(), 1.2, 0, 0);
    }
}

struct WalkCase {
    std::string name;
    std::vector<char> keys;
    glm::vec3 move_direction;
    proto::Vector3 velocity;
    proto::Vector3 expected;
    friend void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }
};

class WalkTest : public ControlStepTest, public testing::WithParamInterface<WalkCase> {};

// Grip k = 0.5 x 0.2 / ln(e) = 0.1: velocity + wish x (2^2 x 0.1) - unit(v) x 0.1 x |v|^2.
// Sideways is normal x forward: +z x +x = +y for D, the side the world view
// draws on the right of the screen (its right is up x forward).
TEST_P(WalkTest, KeysPushAlongTheMoveDirectionAgainstTheDrag) {
    Place(GetParam().velocity);
    for (const char key : GetParam().keys) input_.KeyPressed(key, 0.0);
    const ControlResult result = Step(GetParam().move_direction);
    EXPECT_FALSE(result.jumped);
    const proto::Vector3& expected = GetParam().expected;
    ExpectVector(Own().physic().position_dt(), expected.x(), expected.y(), expected.z());
    EXPECT_EQ(Own().status_enum(), proto::STATUS_ON_GROUND);
}

const double kHalfSqrt2 = std::sqrt(0.5);

INSTANTIATE_TEST_SUITE_P(
    Walking, WalkTest,
    testing::Values(
        WalkCase{"forward", {'w'}, {1, 0, 0}, MakeVector3(1, 0, 0), MakeVector3(1.3, 0, 0)},
        // Walking along the velocity settles at the horizontal speed.
        WalkCase{"at_speed", {'w'}, {1, 0, 0}, MakeVector3(2, 0, 0), MakeVector3(2, 0, 0)},
        WalkCase{"backward", {'s'}, {1, 0, 0}, MakeVector3(1, 0, 0), MakeVector3(0.5, 0, 0)},
        WalkCase{"d_sideways", {'d'}, {1, 0, 0}, MakeVector3(1, 0, 0), MakeVector3(0.9, 0.4, 0)},
        WalkCase{"a_sideways", {'a'}, {1, 0, 0}, MakeVector3(1, 0, 0), MakeVector3(0.9, -0.4, 0)},
        WalkCase{"forward_and_d",
                 {'w', 'd'},
                 {1, 0, 0},
                 MakeVector3(1, 0, 0),
                 MakeVector3(0.9 + 0.4 * kHalfSqrt2, 0.4 * kHalfSqrt2, 0)},
        // The move direction need not be of unit length: +y, so sideways is -x.
        WalkCase{"turned", {'w'}, {0, 3, 0}, MakeVector3(1, 0, 0), MakeVector3(0.9, 0.4, 0)},
        WalkCase{"turned_d", {'d'}, {0, 3, 0}, MakeVector3(0, 1, 0), MakeVector3(-0.4, 0.9, 0)},
        // From rest there is no drag (its direction would be that of a zero vector).
        WalkCase{"from_rest", {'w'}, {1, 0, 0}, MakeVector3(0, 0, 0), MakeVector3(0.4, 0, 0)},
        // Before the camera's first frame there is no move direction: only the drag acts.
        WalkCase{
            "no_direction_yet", {'w'}, {0, 0, 0}, MakeVector3(1, 0, 0), MakeVector3(0.9, 0, 0)}),
    [](const testing::TestParamInfo<WalkCase>& param_info) { return param_info.param.name; });

// ln(mass) is 0 at mass 1 and negative below: there is no grip to walk with, and
// the velocity stays as it is (a number) instead of becoming infinite or
// reversing. The step still counts as an action: the copy is written back.
TEST_F(ControlStepTest, AtMassOneAndBelowWalkingKeepsTheVelocity) {
    for (const double mass : {1.0, 0.5}) {
        Place(MakeVector3(1, 0, 0), mass);
        input_ = InputAcquisition();
        input_.KeyPressed('w', 0.0);
        Step();
        ExpectVector(Own().physic().position_dt(), 1, 0, 0);
        EXPECT_EQ(Own().physic().mass(), mass);
    }
}

TEST_F(ControlStepTest, AnyMouseButtonBoostsAlongTheVelocity) {
    for (const char button : {1, 2, 4, 8, 16}) {
        Place(MakeVector3(3, 4, 0));
        input_ = InputAcquisition();
        input_.MousePressed(button, 0.0);
        const test::LogMark log;
        const ControlResult result = Step();
        EXPECT_TRUE(result.boosted) << "button " << int{button};
        ExpectVector(Own().physic().position_dt(), 6, 8, 0);
        EXPECT_EQ(Own().special_effect_boost().special_state_enum(), proto::SPECIAL_STATE_ACTIVE);
        EXPECT_EQ(log.Count("Boosting!"), 1u);
    }
}

// With a direction key held the boost goes where the keys point (the walk is replaced).
TEST_F(ControlStepTest, BoostingWithKeysGoesWhereTheKeysPoint) {
    Place(MakeVector3(0, 3, 0));
    input_.KeyPressed('w', 0.0);
    input_.MousePressed(1, 0.0);
    Step();
    ExpectVector(Own().physic().position_dt(), 10, 0, 0);
}

// At rest, without keys, the boost has no direction: the character stays at
// rest instead of getting a velocity that is not a number.
TEST_F(ControlStepTest, BoostingAtRestWithoutKeysStaysAtRest) {
    Place(MakeVector3(0, 0, 0));
    input_.MousePressed(1, 0.0);
    Step();
    ExpectVector(Own().physic().position_dt(), 0, 0, 0);
    EXPECT_EQ(Own().special_effect_boost().special_state_enum(), proto::SPECIAL_STATE_ACTIVE);
}

TEST_F(ControlStepTest, JumpingAddsTheVerticalSpeedAlongTheNormal) {
    Place(MakeVector3(1, 0, 0));
    input_.KeyPressed(' ', 0.0);
    const ControlResult result = Step();
    EXPECT_TRUE(result.jumped);
    ExpectVector(Own().physic().position_dt(), 1, 0, 5);
    EXPECT_EQ(Own().status_enum(), proto::STATUS_JUMPING);
    EXPECT_EQ(Own().special_effect_boost().special_state_enum(), proto::SPECIAL_STATE_WAIT);
}

// Jump first: (5, 0, 0) + 5 x (0, 0, 1) = (5, 0, 5); the boost then replaces the
// velocity along it: 10 / sqrt(2) on x and z. The status stays jumping.
TEST_F(ControlStepTest, JumpAndBoostTogetherBoostAlongTheJump) {
    Place(MakeVector3(5, 0, 0));
    input_.KeyPressed(' ', 0.0);
    input_.MousePressed(2, 0.0);
    const ControlResult result = Step();
    EXPECT_TRUE(result.jumped);
    EXPECT_TRUE(result.boosted);
    ExpectVector(Own().physic().position_dt(), 10 * kHalfSqrt2, 0, 10 * kHalfSqrt2);
    EXPECT_EQ(Own().status_enum(), proto::STATUS_JUMPING);
    EXPECT_EQ(Own().special_effect_boost().special_state_enum(), proto::SPECIAL_STATE_ACTIVE);
}

// Releasing the button puts the boost back to waiting with the next action.
TEST_F(ControlStepTest, AnActionWithoutTheButtonEndsTheBoost) {
    Place(MakeVector3(1, 0, 0));
    input_.MousePressed(1, 0.0);
    Step();
    input_.MouseReleased(1, 0.0);
    input_.KeyPressed('w', 0.0);
    const ControlResult result = Step();
    EXPECT_FALSE(result.boosted);
    EXPECT_EQ(Own().special_effect_boost().special_state_enum(), proto::SPECIAL_STATE_WAIT);
}

}  // namespace
}  // namespace velorin
