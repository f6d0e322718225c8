/*
 * Checks which characters NearbyCharacters picks around a player and in what order. Each test
 * builds a list with At, passes one of its own elements as the player, and turns the result into
 * names for comparison. The result holds pointers to characters, so the list must outlive the call
 * that reads the names.
 */
#include "client/overlay/nearby_characters.h"

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velorin::overlay {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

proto::Character At(const std::string& name, double x, double y, double z) {
    proto::Character character;
    character.set_name(name);
    proto::Vector3* position = character.mutable_physic()->mutable_position();
    position->set_x(x);
    position->set_y(y);
    position->set_z(z);
    return character;
}

std::vector<std::string> Names(const std::vector<const proto::Character*>& characters) {
    std::vector<std::string> names;
    for (const proto::Character* character : characters) names.push_back(character->name());
    return names;
}

// The limit on the cosine lies between 0.65 and 0.75. "wide" is sqrt(35^2 + 76^2) = 83.7 away,
// nearer than "far out" at 200, so it is the angle and not the distance that keeps it out.
TEST(NearbyCharactersTest, TakesThoseWithinTheAngleOfThePlayerNearestFirst) {
    // The player on the x axis; the others at a cosine of 0.75 or 0.65 with
    // it, opposite, at the centre, and far out in the same direction.
    const std::vector<proto::Character> characters{
        At("wide", 100.0 * 0.65, 100.0 * std::sqrt(1.0 - 0.65 * 0.65), 0.0),
        At("far out", 300.0, 0.0, 0.0),
        At("player", 100.0, 0.0, 0.0),
        At("opposite", -100.0, 0.0, 0.0),
        At("centre", 0.0, 0.0, 0.0),
        At("within", 100.0 * 0.75, 0.0, 100.0 * std::sqrt(1.0 - 0.75 * 0.75)),
    };
    // "within" is sqrt(25^2 + 66.1^2) = 70.7 away, "far out" 200.
    EXPECT_THAT(Names(NearbyCharacters(characters[2], characters)),
                ElementsAre("player", "within", "far out"));
}

// Both "above" and "below" are 10 away; the later one is dropped, not listed second. "nearer", at
// 5, stands last in the list yet comes right after the player, so distance sets the order.
TEST(NearbyCharactersTest, OfTwoAtTheSameDistanceTheFirstInTheListStays) {
    const std::vector<proto::Character> characters{
        At("player", 0.0, 0.0, 100.0), At("above", 0.0, 10.0, 100.0),
        At("below", 0.0, -10.0, 100.0), At("nearer", 5.0, 0.0, 100.0)};
    EXPECT_THAT(Names(NearbyCharacters(characters[0], characters)),
                ElementsAre("player", "nearer", "above"));
}

// A position of zero length has no direction to measure an angle from, so even the player,
// otherwise first at distance 0, is left out.
TEST(NearbyCharactersTest, APlayerAtTheCentreFacesNoOne) {
    const std::vector<proto::Character> characters{At("player", 0.0, 0.0, 0.0),
                                                   At("other", 0.0, 0.0, 100.0)};
    EXPECT_THAT(NearbyCharacters(characters[0], characters), IsEmpty());
}

}  // namespace
}  // namespace velorin::overlay
