/*
 * Pins down the camera's axes and matrices with values that can be worked out by hand. In mode 1 a
 * direction away from the vertical takes its up from world +y, while a nearly vertical one keeps
 * the given up and has its front rebuilt; mode 0 uses the stored up. UpdateCameraVectors reports
 * whether the near-vertical case applied. The remaining tests check that setters, views and copies
 * stay consistent with those axes.
 */
#include "engine/camera.h"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace vessa {
namespace {

void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The projections are compared too, because they bring in the field of view, aspect ratio and clip
// distances, which the vectors don't show.
void ExpectSameCamera(const Camera& actual, const Camera& expected) {
    ExpectNear(actual.GetPosition(), expected.GetPosition());
    ExpectNear(actual.GetFront(), expected.GetFront());
    ExpectNear(actual.GetUp(), expected.GetUp());
    ExpectNear(actual.GetRight(), expected.GetRight());
    const glm::mat4 a = actual.ComputeProjection();
    const glm::mat4 b = expected.ComputeProjection();
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) EXPECT_FLOAT_EQ(a[column][row], b[column][row]);
    }
}

// At the origin with a 90 degree field of view, aspect 1, near 0.01 and far 10. Mode 1 is the
// default here.
Camera Looking(glm::vec3 front, glm::vec3 up, std::int32_t mode = 1) {
    return Camera({0.0f, 0.0f, 0.0f}, front, up, 90.0f, 1.0f, 0.01f, 10.0f, mode);
}

TEST(CameraTest, ProjectionOfTheCaptureCamera) {
    const Camera camera = Looking({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
    const glm::mat4 projection = camera.ComputeProjection();
    // Half of 90 degrees has tangent 1, so both scales are 1. The depth terms are -(10 + 0.01) /
    // (10 - 0.01) = -1.002002 and -2 * 10 * 0.01 / 9.99 = -0.02002. The -1 makes the clip w equal
    // to -z.
    EXPECT_NEAR(projection[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(projection[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(projection[2][2], -1.002002f, 1e-6f);
    EXPECT_FLOAT_EQ(projection[2][3], -1.0f);
    EXPECT_NEAR(projection[3][2], -0.02002002f, 1e-7f);
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // Five entries are in use; the last diagonal one must be 0, unlike in an orthographic
            // projection.
            const bool used = (column == row && column < 3) || (column == 2 && row == 3) ||
                              (column == 3 && row == 2);
            if (!used) {
                EXPECT_EQ(projection[column][row], 0.0f) << column << "," << row;
            }
        }
    }
}

TEST(CameraTest, ProjectionUsesTheAspectRatio) {
    Camera camera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 60.0f, 1.0f, 1.0f,
                  100.0f, 1);
    camera.SetAspectRatio(2.0f);
    const glm::mat4 projection = camera.ComputeProjection();
    // The tangent of 30 degrees is about 0.577, so the vertical scale is 1.732. An aspect of 2
    // halves the horizontal one to 0.866.
    const float t = std::tan(60.0f * 0.017453292f / 2.0f);
    EXPECT_NEAR(projection[1][1], 1.0f / t, 1e-5f);
    EXPECT_NEAR(projection[0][0], 1.0f / (2.0f * t), 1e-5f);
}

TEST(CameraTest, HorizontalDirectionTakesItsUpFromTheWorldVertical) {
    // The given up must not matter here, even when it points along the view axis or downwards. (0,
    // 0, -1) x (0, 1, 0) = (1, 0, 0) is the right, and right x front gives back (0, 1, 0).
    for (const glm::vec3 up : {glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(1.0f, 0.0f, 0.0f),
                               glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.0f, -3.0f, 0.0f)}) {
        const Camera camera = Looking({0.0f, 0.0f, -1.0f}, up);
        ExpectNear(camera.GetFront(), {0.0f, 0.0f, -1.0f});
        ExpectNear(camera.GetRight(), {1.0f, 0.0f, 0.0f});
        ExpectNear(camera.GetUp(), {0.0f, 1.0f, 0.0f});
    }
}

TEST(CameraTest, NearVerticalDirectionKeepsTheGivenUpAndDerivesItsFront) {
    const glm::vec3 up(0.0f, 0.0f, -1.0f);
    // The front leans slightly sideways. A plain front x up would leave about 0.05 in the right's
    // y, far beyond the tolerance, so the lean has to be dropped.
    Camera camera = Looking({0.05f, -1.0f, 0.0f}, up);
    ExpectNear(camera.GetUp(), up);
    ExpectNear(camera.GetRight(), {1.0f, 0.0f, 0.0f});
    // up x right = (0, 0, -1) x (1, 0, 0): straight down.
    ExpectNear(camera.GetFront(), {0.0f, -1.0f, 0.0f});
    EXPECT_TRUE(camera.UpdateCameraVectors());

    // Just outside the limit the world vertical decides again.
    Camera tilted = Looking(glm::normalize(glm::vec3(0.0f, -1.0f, 0.2f)), up);
    // Normalised, this front has y of about -0.981, against -0.999 above, so the limit lies
    // between them. The up's y becomes about 0.196; the given up would have left it at 0.
    EXPECT_FALSE(tilted.UpdateCameraVectors());
    EXPECT_GT(tilted.GetUp().y, 0.1f);
}

TEST(CameraTest, ExactlyVerticalDirectionIsTreatedLikeANearVerticalOne) {
    // This front is parallel to the world vertical, so their cross product is zero and normalising
    // it would give NaN. With the given up, front x up = (1, 0, 0) and up x right = (0, 1, 0).
    Camera camera = Looking({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ExpectNear(camera.GetRight(), {1.0f, 0.0f, 0.0f});
    ExpectNear(camera.GetUp(), {0.0f, 0.0f, 1.0f});
    ExpectNear(camera.GetFront(), {0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(camera.UpdateCameraVectors());
    // No NaN reaches the view.
    const glm::mat4 view = camera.ComputeView();
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) EXPECT_FALSE(std::isnan(view[column][row]));
    }
}

TEST(CameraTest, OtherModesDeriveRightAndUpFromTheStoredUp) {
    // Mode 0 with a front of length 2 and a slanted up. (0, 0, -1) x (1, 1, 0) = (1, -1, 0), which
    // normalises to (h, -h, 0), and right x front gives (h, h, 0).
    const Camera camera = Looking({0.0f, 0.0f, -2.0f}, {1.0f, 1.0f, 0.0f}, 0);
    ExpectNear(camera.GetFront(), {0.0f, 0.0f, -1.0f});
    const float h = std::sqrt(0.5f);
    ExpectNear(camera.GetRight(), {h, -h, 0.0f});
    ExpectNear(camera.GetUp(), {h, h, 0.0f});
}

TEST(CameraTest, SetFrontNormalisesAndReorients) {
    Camera camera = Looking({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
    // The length of 3 must vanish, and the right must turn from +x to (1, 0, 0) x (0, 1, 0) = +z.
    camera.SetFront({3.0f, 0.0f, 0.0f});
    ExpectNear(camera.GetFront(), {1.0f, 0.0f, 0.0f});
    ExpectNear(camera.GetRight(), {0.0f, 0.0f, 1.0f});
    ExpectNear(camera.GetUp(), {0.0f, 1.0f, 0.0f});
}

TEST(CameraTest, ViewLooksFromThePositionAlongTheFront) {
    Camera camera = Looking({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // Moving the eye must reach the view without touching the axes: the point at x = 5 is 3 ahead
    // of x = 2, hence z = -3.
    camera.SetPosition({2.0f, 0.0f, 0.0f});
    const glm::mat4 view = camera.ComputeView();
    // A point ahead of the eye lies on the negative z axis of view space.
    const glm::vec4 ahead = view * glm::vec4(5.0f, 0.0f, 0.0f, 1.0f);
    ExpectNear(glm::vec3(ahead), {0.0f, 0.0f, -3.0f});
    ExpectNear(camera.GetPosition(), {2.0f, 0.0f, 0.0f});
}

TEST(CameraTest, CopiesAgreeWithTheirSource) {
    // One source for each way of deriving the axes: level in mode 1, nearly vertical, and mode 0
    // with unnormalised vectors. Their lens values differ as well, so a field left out of a copy
    // would show.
    const Camera sources[] = {
        Camera({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 45.0f, 1.5f, 0.1f,
               50.0f, 1),
        Camera({0.0f, 5.0f, 0.0f}, {0.05f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 90.0f, 1.0f, 0.01f,
               10.0f, 1),
        Camera({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -1.0f}, {0.0f, 2.0f, 0.0f}, 70.0f, 2.0f, 1.0f, 9.0f,
               0),
    };
    for (const Camera& source : sources) {
        const Camera copy(source);
        ExpectSameCamera(copy, source);
        // Starts out facing elsewhere, so the assignment has to replace the old axes too.
        Camera assigned = Looking({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        assigned = source;
        ExpectSameCamera(assigned, source);
    }
}

}  // namespace
}  // namespace vessa
