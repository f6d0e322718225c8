#pragma once

#include <vector>

#include <glm/vec4.hpp>

namespace velorin {

// The world as the ray-marching program sees it; entry i of both lists describes
// the same sphere.
struct Spheres {
    // x, y, z, radius.
    std::vector<glm::vec4> positions;
    // red, green, blue, kind: 1 for an element, 2 for a character.
    std::vector<glm::vec4> colors;
};

}  // namespace velorin
