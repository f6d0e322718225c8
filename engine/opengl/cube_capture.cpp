/*
 * Supplies the projection and the six view matrices for rendering cube map faces. Each is computed
 * on the first call and kept in a function static, so the returned references stay valid until the
 * program ends.
 */
#include "engine/opengl/cube_capture.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/vec3.hpp>

namespace vessa::opengl {

namespace {

// Half the field of view as a float: tan of it rounds to exactly 1.
constexpr float kHalfFieldOfView = 0.7853982f;

// up must not be parallel to look_at, since their cross product would be zero and could not be
// normalised; the two Y views therefore use Z as up.
glm::mat4 CaptureView(glm::vec3 look_at, glm::vec3 up) {
    return glm::lookAtRH(glm::vec3(0.0f), look_at, up);
}

}  // namespace

const glm::mat4& GetCaptureProjection() {
    static const glm::mat4 projection =
        glm::perspectiveRH_NO(2.0f * kHalfFieldOfView, 1.0f, 0.01f, 10.0f);
    return projection;
}

const std::array<glm::mat4, 6>& GetCaptureViews() {
    static const std::array<glm::mat4, 6> views = {
        CaptureView({-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}),
        CaptureView({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}),
        CaptureView({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}),
        CaptureView({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}),
        CaptureView({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}),
        CaptureView({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}),
    };
    return views;
}

}  // namespace vessa::opengl
