#pragma once

#include "engine/camera.h"
#include "engine/node_interface.h"

namespace vessa {

// A node holding the camera a level is seen through; the node places it.
class NodeCamera : public NodeInterface {
  public:
    NodeCamera(NodeLookup lookup, Camera camera);

    // The parent's model; the identity without a parent.
    glm::mat4 GetLocalModel(double time) const override;
    ObjectId GetLocalMesh() const override { return 0; }

    Camera& GetCamera() { return camera_; }
    const Camera& GetCamera() const { return camera_; }

  private:
    Camera camera_;
};

}  // namespace vessa
