#pragma once

#include <functional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "proto/world_parameter.pb.h"

namespace velorin {

// The play state's camera fields, which carry over from frame to frame; the
// camera works on the state's own fields through these references.
struct CameraFields {
    float& yaw_degrees;
    float& pitch_degrees;
    float& distance;
    // Reference horizontal direction, kept across up as the character moves.
    glm::vec3& forward;
    // forward turned by the yaw: where walking and boosting go.
    glm::vec3& move_direction;
    // The wheel total seen at the previous frame.
    float& last_wheel;
};

// What the world view needs of the camera.
struct CameraView {
    glm::vec3 position;
    glm::vec3 up;
    glm::vec3 target;
};

// A direction drawn at random, not necessarily of unit length.
using RandomDirection = std::function<glm::vec3()>;

// RandomVector as a camera direction.
glm::vec3 RandomCameraDirection();

// The camera orbiting the own character: the mouse turns it (0.4 degrees of
// yaw and 0.1 degrees of pitch per unit of motion, pitch between -80 and -5
// degrees), the wheel zooms it between 5 and 20 (scrolling up comes closer). A
// forward of zero (a new play state) or not a number is chosen at random, and a
// new play state starts far out, at distance 20 and pitch -20.
CameraView UpdateCamera(const proto::Character& own, glm::vec2 mouse, float wheel,
                        CameraFields fields,
                        const RandomDirection& random_direction = RandomCameraDirection);

}  // namespace velorin
