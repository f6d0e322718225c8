#pragma once

#include <cstdint>

#include "engine/node_interface.h"

namespace vessa {

// A drawable node. Without a mesh (id 0) it only clears its target.
class NodeStaticMesh : public NodeInterface {
  public:
    NodeStaticMesh(NodeLookup lookup, ObjectId mesh_id);

    // The parent's model; the identity without a parent.
    glm::mat4 GetLocalModel(double time) const override;
    ObjectId GetLocalMesh() const override { return mesh_id_; }

    // Bitwise or of the level format's CleanBuffer values (1 colour, 2 depth).
    void SetCleanFlags(std::int32_t clean_flags) { clean_flags_ = clean_flags; }
    std::int32_t GetCleanFlags() const { return clean_flags_; }

  private:
    ObjectId mesh_id_;
    std::int32_t clean_flags_ = 0;
};

}  // namespace vessa
