#pragma once

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace vessa {

// A perspective camera: eye position, orthonormal front/up/right and the
// projection's parameters.
class Camera {
  public:
    // fov_degrees is the vertical field of view. Mode 1 derives right and up
    // from the world vertical (0, 1, 0); other modes from the given up.
    Camera(glm::vec3 position, glm::vec3 front, glm::vec3 up, float fov_degrees, float aspect_ratio,
           float near_clip, float far_clip, std::int32_t mode);

    // A copy re-derives its vectors from the source's front and up instead of
    // copying them, as a camera built from that front and up would.
    Camera(const Camera& other);
    Camera& operator=(const Camera& other);
    // Moving hands the state over unchanged.
    Camera(Camera&& other) = default;
    Camera& operator=(Camera&& other) = default;

    glm::vec3 GetPosition() const { return position_; }
    glm::vec3 GetFront() const { return front_; }
    glm::vec3 GetUp() const { return up_; }
    glm::vec3 GetRight() const { return right_; }
    void SetPosition(glm::vec3 position) { position_ = position; }
    void SetAspectRatio(float aspect_ratio) { aspect_ratio_ = aspect_ratio; }
    // Stores front normalised and re-derives right and up.
    void SetFront(glm::vec3 front);

    // Right-handed perspective with clip depth -1 to 1.
    glm::mat4 ComputeProjection() const;
    // Right-handed look-at from position along front.
    glm::mat4 ComputeView() const;

    // Re-orthonormalises front, up and right. Returns true when the view is
    // (nearly) vertical in mode 1: the previous right and up are then kept and
    // front is derived from them.
    bool UpdateCameraVectors();

  private:
    void CopyFrom(const Camera& other);

    glm::vec3 position_;
    glm::vec3 front_;
    glm::vec3 up_;
    glm::vec3 right_ = {1.0f, 0.0f, 0.0f};
    // Radians.
    float fov_ = 0.0f;
    float aspect_ratio_ = 1.0f;
    float near_clip_ = 0.0f;
    float far_clip_ = 0.0f;
    std::int32_t mode_ = 1;
};

}  // namespace vessa
