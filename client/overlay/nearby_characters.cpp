/*
 * Picks the characters in roughly the player's direction from the origin and sorts them by using
 * their distance as the key of an ordered map.
 */
#include "client/overlay/nearby_characters.h"

#include <map>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace velorin::overlay {

namespace {

constexpr double kFacingCosine = 0.7;

glm::dvec3 PositionOf(const proto::Character& character) {
    const proto::Vector3& position = character.physic().position();
    return {position.x(), position.y(), position.z()};
}

}  // namespace

std::vector<const proto::Character*> NearbyCharacters(
    const proto::Character& player, const std::vector<proto::Character>& characters) {
    const glm::dvec3 player_position = PositionOf(player);
    // Not a number at the centre, where no comparison holds.
    const glm::dvec3 player_direction = glm::normalize(player_position);
    std::map<double, const proto::Character*> by_distance;
    for (const proto::Character& character : characters) {
        const glm::dvec3 position = PositionOf(character);
        // With the player at (0, 0, 10), a character at (6, 0, 8) has cosine 0.8 and stays, one at
        // (8, 0, 6) has 0.6 and is dropped.
        if (glm::dot(glm::normalize(position), player_direction) >= kFacingCosine) {
            // The pointer refers into the caller's vector, so the result holds only while that
            // vector is alive and unchanged.
            by_distance.emplace(glm::distance(position, player_position), &character);
        }
    }
    std::vector<const proto::Character*> nearby;
    nearby.reserve(by_distance.size());
    for (const auto& [distance, character] : by_distance) nearby.push_back(character);
    return nearby;
}

}  // namespace velorin::overlay
