#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "engine/node_interface.h"

namespace vessa {

// A transform node: a fixed matrix, or a rotation that turns with time.
class NodeMatrix : public NodeInterface {
  public:
    NodeMatrix(NodeLookup lookup, const glm::mat4& matrix);
    // Turns about the quaternion's axis by the quaternion's angle every second.
    NodeMatrix(NodeLookup lookup, const glm::quat& quaternion);

    // The parent's model (on the left) times this node's own transform.
    glm::mat4 GetLocalModel(double time) const override;
    ObjectId GetLocalMesh() const override { return 0; }

  private:
    glm::mat4 GetOwnModel(double time) const;

    glm::mat4 matrix_;
    bool rotating_;
};

}  // namespace vessa
