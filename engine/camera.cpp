#include "engine/camera.h"

#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

namespace vessa {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr glm::vec3 kWorldUp = {0.0f, 1.0f, 0.0f};
// |up . world up| below this means the view is within about 6 degrees of vertical.
constexpr float kVerticalLimit = 0.1f;

}  // namespace

Camera::Camera(glm::vec3 position, glm::vec3 front, glm::vec3 up, float fov_degrees,
               float aspect_ratio, float near_clip, float far_clip, std::int32_t mode)
    : position_(position),
      front_(front),
      up_(up),
      fov_(fov_degrees * kRadiansPerDegree),
      aspect_ratio_(aspect_ratio),
      near_clip_(near_clip),
      far_clip_(far_clip),
      mode_(mode) {
    UpdateCameraVectors();
}

Camera::Camera(const Camera& other)
    : position_(other.position_), front_(other.front_), up_(glm::normalize(other.up_)) {
    CopyFrom(other);
}

Camera& Camera::operator=(const Camera& other) {
    if (this != &other) {
        right_ = {1.0f, 0.0f, 0.0f};
        up_ = glm::normalize(other.up_);
        CopyFrom(other);
    }
    return *this;
}

void Camera::CopyFrom(const Camera& other) {
    // Up starts as the source's, so that a (nearly) vertical front finds a
    // usable up to fall back on in the first update.
    mode_ = other.mode_;
    fov_ = other.fov_;
    aspect_ratio_ = other.aspect_ratio_;
    near_clip_ = other.near_clip_;
    far_clip_ = other.far_clip_;
    position_ = other.position_;
    front_ = glm::normalize(other.front_);
    UpdateCameraVectors();
    up_ = glm::normalize(other.up_);
    UpdateCameraVectors();
    UpdateCameraVectors();
}

void Camera::SetFront(glm::vec3 front) {
    front_ = glm::normalize(front);
    UpdateCameraVectors();
}

glm::mat4 Camera::ComputeProjection() const {
    return glm::perspectiveRH_NO(fov_, aspect_ratio_, near_clip_, far_clip_);
}

glm::mat4 Camera::ComputeView() const {
    return glm::lookAtRH(position_, position_ + front_, up_);
}

bool Camera::UpdateCameraVectors() {
    front_ = glm::normalize(front_);
    if (mode_ != 1) {
        right_ = glm::normalize(glm::cross(front_, up_));
        up_ = glm::normalize(glm::cross(right_, front_));
        return false;
    }
    const glm::vec3 previous_right = right_;
    const glm::vec3 previous_up = up_;
    const glm::vec3 side = glm::cross(front_, kWorldUp);
    // A front exactly along the vertical (or of no length at all) has no side
    // vector; it is treated like a nearly vertical one. The comparison is false
    // for NaN as well.
    if (glm::length(side) > 0.0f) {
        right_ = glm::normalize(side);
        up_ = glm::normalize(glm::cross(right_, front_));
        const float alignment = std::abs(glm::dot(up_, kWorldUp));
        if (!(alignment < kVerticalLimit)) {
            return false;
        }
    }
    right_ = previous_right;
    up_ = previous_up;
    front_ = glm::normalize(glm::cross(up_, right_));
    return true;
}

}  // namespace vessa
