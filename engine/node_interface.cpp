/*
 * Resolves a node's parent by name whenever a transform is asked for and returns that parent's
 * model.
 */
#include "engine/node_interface.h"

#include <stdexcept>
#include <utility>

#include <fmt/format.h>

namespace vessa {

NodeInterface::NodeInterface(NodeLookup lookup) : lookup_(std::move(lookup)) {
    // Calling an empty std::function throws std::bad_function_call, so a lookup that returns null
    // takes its place.
    if (!lookup_) {
        lookup_ = [](const std::string&) -> NodeInterface* { return nullptr; };
    }
}

glm::mat4 NodeInterface::GetParentModel(double time, std::string_view kind) const {
    if (parent_name_.empty()) {
        return glm::mat4(1.0f);
    }
    const NodeInterface* parent = Lookup(parent_name_);
    if (parent == nullptr) {
        throw std::runtime_error(fmt::format("{} func({}) returned nullptr", kind, parent_name_));
    }
    return parent->GetLocalModel(time);
}

}  // namespace vessa
