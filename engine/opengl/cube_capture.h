#pragma once

#include <array>

#include <glm/mat4x4.hpp>

namespace vessa::opengl {

// The matrices a cube map is rendered with, one draw per face, by the
// pre-render pass and by the panorama conversion alike.

// Right-handed perspective, 90 degrees vertical field of view, aspect ratio 1,
// near 0.01, far 10, clip depth -1 to 1.
const glm::mat4& GetCaptureProjection();

// Right-handed look-at from the origin for faces 0 to 5 (+X, -X, +Y, -Y, +Z,
// -Z). These are not the usual capture directions: the +X face looks towards
// -X (and -X towards +X), +Y looks down with up +Z and -Y looks up with up -Z;
// the cube maps of the levels are authored for this set.
const std::array<glm::mat4, 6>& GetCaptureViews();

}  // namespace vessa::opengl
