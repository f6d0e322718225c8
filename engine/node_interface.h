#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <glm/mat4x4.hpp>

#include "engine/name_interface.h"
#include "engine/object_id.h"

namespace vessa {

class NodeInterface;

// Resolves a node name to the node; what it does for an unknown name is up to
// whoever made it (the level's lookup raises an error).
using NodeLookup = std::function<NodeInterface*(const std::string&)>;

// A node of the scene tree. Parents are referred to by name and resolved at
// every transform through the lookup function, so nothing caches a transform
// and parents may be added after their children.
class NodeInterface : public NameInterface {
  public:
    // An empty lookup resolves every name to null.
    explicit NodeInterface(NodeLookup lookup = {});

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    // Model matrix at time seconds, parents' transforms included.
    virtual glm::mat4 GetLocalModel(double time) const = 0;
    // The static mesh drawn by this node, 0 for nodes that draw nothing.
    virtual ObjectId GetLocalMesh() const = 0;

    void SetParentName(const std::string& parent_name) { parent_name_ = parent_name; }
    const std::string& GetParentName() const { return parent_name_; }

  protected:
    NodeInterface* Lookup(const std::string& name) const { return lookup_(name); }
    // The parent's model, or the identity without a parent. A lookup that
    // returns null raises "<kind> func(<parent>) returned nullptr".
    glm::mat4 GetParentModel(double time, std::string_view kind) const;

  private:
    NodeLookup lookup_;
    std::string parent_name_;
    std::string name_;
};

}  // namespace vessa
