#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/node_interface.h"

namespace vessa {

// A point light (type 2) or a directional light (type 3), the level format's
// SceneLight values.
class NodeLight : public NodeInterface {
  public:
    // vector is the position of a point light or the direction of a
    // directional one; any other type raises "illegal light(<type>)".
    NodeLight(NodeLookup lookup, std::int32_t light_type, glm::vec3 vector, glm::vec3 color);

    // The parent's model; the identity without a parent.
    glm::mat4 GetLocalModel(double time) const override;
    ObjectId GetLocalMesh() const override { return 0; }

    std::uint8_t GetLightType() const { return light_type_; }
    glm::vec3 GetPosition() const { return position_; }
    glm::vec3 GetDirection() const { return direction_; }
    glm::vec3 GetColor() const { return color_; }

  private:
    std::uint8_t light_type_;
    glm::vec3 position_ = {0.0f, 0.0f, 0.0f};
    glm::vec3 direction_ = {0.0f, 0.0f, 0.0f};
    glm::vec3 color_;
};

}  // namespace vessa
