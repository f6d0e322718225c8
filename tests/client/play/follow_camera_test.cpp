#include "client/play/follow_camera.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "rules/vector_math.h"

namespace velorin {
namespace {

// cos and sin of 20 degrees.
constexpr float kCos20 = 0.93969262f;
constexpr float kSin20 = 0.34202014f;

void ExpectVec3(const glm::vec3& v, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The play state's camera fields as a new play state has them, and the own
// character standing on top of a ground sphere: target (0, 0, 10), up +z.
class FollowCameraTest : public testing::Test {
  protected:
    FollowCameraTest() {
        own_.set_name("me");
        *own_.mutable_physic()->mutable_position() = MakeVector3(0, 0, 10);
        *own_.mutable_normal() = MakeVector3(0, 0, 1);
    }

    // The random directions come from draws_, in order.
    CameraView Update(glm::vec2 mouse = {0.0f, 0.0f}, float wheel = 0.0f) {
        return UpdateCamera(
            own_, mouse, wheel,
            {yaw_degrees_, pitch_degrees_, distance_, forward_, move_direction_, last_wheel_},
            [this] {
                ++draw_count_;
                const glm::vec3 next = draws_.front();
                draws_.erase(draws_.begin());
                return next;
            });
    }

    proto::Character own_;
    std::vector<glm::vec3> draws_ = {{1.0f, 0.0f, 0.0f}};
    int draw_count_ = 0;
    float yaw_degrees_ = 0.0f;
    float pitch_degrees_ = -20.0f;
    float distance_ = 5.0f;
    glm::vec3 forward_{0.0f};
    glm::vec3 move_direction_{0.0f};
    float last_wheel_ = 0.0f;
};

// A new play state starts at distance 20 and pitch -20 with a random forward:
// forward +x pitched down by 20 degrees gives the view (cos 20, 0, -sin 20),
// and the camera sits 20 back along it.
TEST_F(FollowCameraTest, TheFirstFrameStartsFarOutBehindARandomForward) {
    const CameraView view = Update();
    EXPECT_EQ(draw_count_, 1);
    EXPECT_EQ(distance_, 20.0f);
    EXPECT_EQ(pitch_degrees_, -20.0f);
    ExpectVec3(forward_, 1, 0, 0);
    ExpectVec3(move_direction_, 1, 0, 0);
    ExpectVec3(view.target, 0, 0, 10);
    ExpectVec3(view.up, 0, 0, 1);
    ExpectVec3(view.position, -20 * kCos20, 0, 10 + 20 * kSin20);

    // The next frame keeps the forward and takes the pitch from the mouse.
    const CameraView next = Update({0.0f, 100.0f});
    EXPECT_EQ(draw_count_, 1);
    EXPECT_FLOAT_EQ(pitch_degrees_, -10.0f);
    EXPECT_NEAR(glm::distance(next.position, next.target), 20.0f, 1e-4f);
}

// A random direction (almost) along up leaves no horizontal forward: drawn again.
TEST_F(FollowCameraTest, ARandomForwardAlongUpIsDrawnAgain) {
    draws_ = {{0.0f, 0.0f, 5.0f}, {0.0f, 0.01f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.5f}};
    Update();
    EXPECT_EQ(draw_count_, 4);
    ExpectVec3(forward_, 0, 1, 0);
}

// A forward that is not a number is drawn again, without restarting far out.
TEST_F(FollowCameraTest, AForwardThatIsNotANumberIsDrawnAgain) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    forward_ = {nan, 0.0f, 0.0f};
    distance_ = 7.0f;
    Update({0.0f, 300.0f});
    EXPECT_EQ(draw_count_, 1);
    ExpectVec3(forward_, 1, 0, 0);
    EXPECT_EQ(distance_, 7.0f);
    EXPECT_FLOAT_EQ(pitch_degrees_, -30.0f);
}

// The kept forward is laid across up: (1, 0, 1) becomes (1, 0, 0) under up +z.
TEST_F(FollowCameraTest, TheForwardIsKeptAcrossUp) {
    forward_ = {1.0f, 0.0f, 1.0f};
    distance_ = 20.0f;
    Update({0.0f, 200.0f});
    EXPECT_EQ(draw_count_, 0);
    ExpectVec3(forward_, 1, 0, 0);
}

// 225 units of mouse x are 90 degrees of yaw about up: the move direction turns
// from +x to +y, and the view (pitch first) to (0, cos 20, -sin 20).
TEST_F(FollowCameraTest, TheMouseTurnsTheMoveDirectionAndTheView) {
    forward_ = {1.0f, 0.0f, 0.0f};
    distance_ = 20.0f;
    const CameraView view = Update({225.0f, 200.0f});
    EXPECT_FLOAT_EQ(yaw_degrees_, 90.0f);
    ExpectVec3(move_direction_, 0, 1, 0);
    ExpectVec3(forward_, 1, 0, 0);
    ExpectVec3(view.position, 0, -20 * kCos20, 10 + 20 * kSin20);
}

// Scrolling up (positive wheel) comes closer; the distance stays within 5 and 20.
TEST_F(FollowCameraTest, TheWheelZoomsBetweenFiveAndTwenty) {
    forward_ = {1.0f, 0.0f, 0.0f};
    distance_ = 10.0f;
    struct Step {
        float wheel;
        float distance;
    };
    for (const Step step : {Step{3.0f, 7.0f}, Step{10.0f, 5.0f}, Step{-100.0f, 20.0f},
                            Step{-98.0f, 18.0f}, Step{-98.0f, 18.0f}}) {
        const CameraView view = Update({0.0f, 200.0f}, step.wheel);
        EXPECT_FLOAT_EQ(distance_, step.distance) << "wheel " << step.wheel;
        EXPECT_FLOAT_EQ(last_wheel_, step.wheel);
        EXPECT_NEAR(glm::distance(view.position, view.target), step.distance, 1e-4f);
    }
}

TEST_F(FollowCameraTest, ThePitchStaysBetweenMinusEightyAndMinusFive) {
    forward_ = {1.0f, 0.0f, 0.0f};
    struct Step {
        float mouse_y;
        float pitch;
    };
    for (const Step step :
         {Step{1000.0f, -80.0f}, Step{-300.0f, -5.0f}, Step{0.0f, -5.0f}, Step{450.0f, -45.0f}}) {
        Update({0.0f, step.mouse_y});
        EXPECT_FLOAT_EQ(pitch_degrees_, step.pitch) << "mouse y " << step.mouse_y;
    }
    // Pitch -80 puts the camera high above: (0, 0, 10) - d (cos 80, 0, -sin 80).
    const CameraView view = Update({0.0f, 800.0f});
    ExpectVec3(view.position, -distance_ * std::cos(80.0 * 3.14159265358979 / 180.0), 0,
               10 + distance_ * std::sin(80.0 * 3.14159265358979 / 180.0));
}

// A character without a normal yet (straight from the server) is looked at with
// up pointing away from the world centre, and at the centre itself with +y: a
// zero up would fill the camera with NaN.
TEST_F(FollowCameraTest, WithoutANormalUpPointsAwayFromTheCentre) {
    *own_.mutable_normal() = MakeVector3(0, 0, 0);
    const CameraView view = Update();
    ExpectVec3(view.up, 0, 0, 1);
    ExpectVec3(view.position, -20 * kCos20, 0, 10 + 20 * kSin20);

    *own_.mutable_physic()->mutable_position() = MakeVector3(0, 0, 0);
    const CameraView at_centre = Update();
    ExpectVec3(at_centre.up, 0, 1, 0);
    EXPECT_FALSE(std::isnan(at_centre.position.x) || std::isnan(at_centre.position.y) ||
                 std::isnan(at_centre.position.z));
}

}  // namespace
}  // namespace velorin
