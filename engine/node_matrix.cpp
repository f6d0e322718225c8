/*
 * Computes a transform as the parent's model times the node's own, which is either a fixed matrix
 * or a rotation whose angle grows with time.
 */
#include "engine/node_matrix.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include <glm/geometric.hpp>

namespace vessa {

NodeMatrix::NodeMatrix(NodeLookup lookup, const glm::mat4& matrix)
    : NodeInterface(std::move(lookup)), matrix_(matrix), rotating_(false) {}

NodeMatrix::NodeMatrix(NodeLookup lookup, const glm::quat& quaternion)
    : NodeInterface(std::move(lookup)), matrix_(glm::mat4_cast(quaternion)), rotating_(true) {}

glm::mat4 NodeMatrix::GetLocalModel(double time) const {
    if (GetParentName().empty()) {
        return GetOwnModel(time);
    }
    // Only nodes with a parent need a lookup that resolves "root"; a null result stops here,
    // before the parent is looked up.
    if (Lookup("root") == nullptr) {
        throw std::runtime_error("Should initiate NodeInterface correctly!");
    }
    return GetParentModel(time, "SceneMatrix") * GetOwnModel(time);
}

glm::mat4 NodeMatrix::GetOwnModel(double time) const {
    // Exact comparison on purpose: any NaN element makes the matrix differ.
    if (!rotating_ || matrix_ == glm::mat4(1.0f)) {
        return matrix_;
    }
    // For a unit quaternion the vector part has length sin(half angle) and w is cos(half angle),
    // so atan2 of the two recovers the half angle.
    const glm::quat quaternion = glm::quat_cast(matrix_);
    const glm::vec3 vector(quaternion.x, quaternion.y, quaternion.z);
    const float sine = glm::length(vector);
    if (sine == 0.0f) {
        // No axis to turn about: the rotation is the identity.
        return glm::mat4(1.0f);
    }
    const glm::vec3 axis = vector / sine;
    const double half_angle =
        std::atan2(static_cast<double>(sine), static_cast<double>(quaternion.w));
    // Scaling the half angle scales the turn: a quarter turn has half angle 0.785, so at time 2 it
    // is 1.571, a half turn.
    const float scaled = static_cast<float>(half_angle * time);
    const glm::vec3 turned = axis * std::sin(scaled);
    return glm::mat4_cast(glm::quat(std::cos(scaled), turned.x, turned.y, turned.z));
}

}  // namespace vessa
