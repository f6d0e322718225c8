#include "client/play/follow_camera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "rules/physics.h"

namespace velorin {

namespace {

constexpr float kYawPerMouse = 0.4f;
constexpr float kPitchPerMouse = 0.1f;
constexpr float kMinDistance = 5.0f;
constexpr float kMaxDistance = 20.0f;
constexpr float kMinPitch = -80.0f;
constexpr float kMaxPitch = -5.0f;
constexpr float kStartDistance = 20.0f;
constexpr float kStartPitch = -20.0f;
// A random forward this close to up would leave no horizontal direction.
constexpr float kMaxForwardUpCosine = 0.999f;
constexpr float kRadiansPerDegree = 0.017453292f;

glm::vec3 ToGlm(const proto::Vector3& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

bool HasDirection(const glm::vec3& v) {
    const float length = glm::length(v);
    return length > 0.0f && std::isfinite(length);
}

bool HasNaN(const glm::vec3& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

// The character's normal, which the world sets once gravity acted on the
// character. Before that (a character straight from the server may have none)
// the way up is away from the world centre, and at the centre itself the y axis:
// a camera built on a zero up would be nothing but NaN.
glm::vec3 UpOf(const proto::Character& own) {
    const glm::vec3 normal = ToGlm(own.normal());
    if (HasDirection(normal)) return glm::normalize(normal);
    const glm::vec3 outward = ToGlm(own.physic().position());
    if (HasDirection(outward)) return glm::normalize(outward);
    return {0.0f, 1.0f, 0.0f};
}

}  // namespace

glm::vec3 RandomCameraDirection() {
    return ToGlm(RandomVector());
}

CameraView UpdateCamera(const proto::Character& own, glm::vec2 mouse, float wheel,
                        CameraFields fields, const RandomDirection& random_direction) {
    const glm::vec3 target = ToGlm(own.physic().position());
    const glm::vec3 up = UpOf(own);

    fields.yaw_degrees = mouse.x * kYawPerMouse;
    fields.pitch_degrees = -(mouse.y * kPitchPerMouse);
    fields.distance += fields.last_wheel - wheel;
    fields.last_wheel = wheel;
    fields.distance = std::clamp(fields.distance, kMinDistance, kMaxDistance);
    fields.pitch_degrees = std::clamp(fields.pitch_degrees, kMinPitch, kMaxPitch);

    const bool fresh = fields.forward == glm::vec3(0.0f);
    if (fresh) {
        fields.distance = kStartDistance;
        fields.pitch_degrees = kStartPitch;
    }
    if (fresh || HasNaN(fields.forward)) {
        do {
            fields.forward = glm::normalize(random_direction());
        } while (!(glm::dot(fields.forward, up) <= kMaxForwardUpCosine));
    }

    // Keep forward across up: the character's up turns as it walks over a planet.
    const glm::vec3 right = glm::normalize(glm::cross(fields.forward, up));
    fields.forward = glm::normalize(glm::cross(up, right));

    const glm::quat yaw = glm::angleAxis(fields.yaw_degrees * kRadiansPerDegree, up);
    const glm::quat pitch = glm::angleAxis(fields.pitch_degrees * kRadiansPerDegree, right);
    fields.move_direction = glm::normalize(yaw * fields.forward);
    const glm::vec3 view = glm::normalize((yaw * pitch) * fields.forward);
    return {target - view * fields.distance, up, target};
}

}  // namespace velorin
