/*
 * Checks a light's type, keeps its vector as position or direction, and takes its transform from
 * the parent.
 */
#include "engine/node_light.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace vessa {

namespace {

constexpr std::int32_t kPointLight = 2;
constexpr std::int32_t kDirectionalLight = 3;

// The check must come before the narrowing to eight bits: 258 would otherwise become 2 and pass as
// a point light.
std::uint8_t CheckedLightType(std::int32_t light_type) {
    if (light_type != kPointLight && light_type != kDirectionalLight) {
        throw std::runtime_error("illegal light(" + std::to_string(light_type) + ")");
    }
    return static_cast<std::uint8_t>(light_type);
}

}  // namespace

NodeLight::NodeLight(NodeLookup lookup, std::int32_t light_type, glm::vec3 vector, glm::vec3 color)
    : NodeInterface(std::move(lookup)), light_type_(CheckedLightType(light_type)), color_(color) {
    if (light_type == kPointLight) {
        position_ = vector;
    } else {
        // Only type 3 gets here, since CheckedLightType has already thrown for the rest.
        direction_ = vector;
    }
}

glm::mat4 NodeLight::GetLocalModel(double time) const {
    return GetParentModel(time, "SceneLight");
}

}  // namespace vessa
