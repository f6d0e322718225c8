/*
 * Makes the benchmarks' game world out of a single seeded random generator. FillWorld first builds
 * the element list, then the character list, and at the end passes the movement rules, the own
 * name and both lists to the simulator. The helpers draw from the one generator they are handed,
 * so adding or removing a draw changes everything placed after it, and timings taken before and
 * after such a change describe different worlds.
 */
#include "bench/play_world.h"

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "rules/vector_math.h"

namespace velorin::bench {

namespace {

constexpr double kEarthRadius = 150.0;
constexpr double kPlayerRadius = 1.5;

// Bright food and characters in colours of their own.
constexpr std::array<std::array<double, 3>, 6> kFoodColours = {{{1.00, 0.35, 0.30},
                                                                {1.00, 0.80, 0.20},
                                                                {0.45, 0.90, 0.35},
                                                                {0.30, 0.75, 1.00},
                                                                {0.85, 0.45, 1.00},
                                                                {1.00, 0.55, 0.80}}};
constexpr std::array<std::array<double, 3>, 4> kCharacterColours = {
    {{0.95, 0.25, 0.20}, {0.20, 0.45, 0.95}, {1.00, 0.70, 0.10}, {0.60, 0.25, 0.85}}};

// A unit vector around +y whose cosine with +y is at least min_cosine.
proto::Vector3 DirectionAroundUp(std::mt19937& random, double min_cosine) {
    // Drawing the cosine evenly, not the angle, spreads the directions evenly over the cap's area;
    // an even angle would crowd them around +y. With min_cosine 0.8, half of them have a cosine
    // above 0.9.
    std::uniform_real_distribution<double> cosine(min_cosine, 1.0);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * std::numbers::pi);
    const double c = cosine(random);
    // The sine that completes the unit length: c = 0.8 gives s = 0.6, and 0.64 + 0.36 = 1. The
    // clamp keeps a rounding error from passing a negative number to sqrt, which would give NaN.
    const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
    const double angle = turn(random);
    return MakeVector3(s * std::cos(angle), c, s * std::sin(angle));
}

proto::Element MakeElement(const std::string& name, proto::TypeEnum type, double radius,
                           const proto::Vector3& position, const std::array<double, 3>& colour) {
    proto::Element element;
    element.set_name(name);
    element.set_type_enum(type);
    *element.mutable_color() = MakeVector3(colour[0], colour[1], colour[2]);
    element.mutable_physic()->set_radius(radius);
    element.mutable_physic()->set_mass(type == proto::TYPE_GROUND ? 1e15 : 1.5);
    *element.mutable_physic()->mutable_position() = position;
    return element;
}

// direction must be a unit vector, as it is both the normal and the factor of the position. The
// centre lies one radius above the ground, so the sphere just touches it: radius 1.5 gives a
// height of 151.5 and a mass of 6.75.
proto::Character MakeCharacter(const std::string& name, double radius,
                               const proto::Vector3& direction,
                               const std::array<double, 3>& colour) {
    proto::Character character;
    character.set_name(name);
    *character.mutable_color() = MakeVector3(colour[0], colour[1], colour[2]);
    character.mutable_physic()->set_radius(radius);
    character.mutable_physic()->set_mass(3.0 * radius * radius);
    *character.mutable_physic()->mutable_position() = direction * (kEarthRadius + radius);
    *character.mutable_normal() = direction;
    character.set_status_enum(proto::STATUS_ON_GROUND);
    return character;
}

}  // namespace

void FillWorld(WorldSimulator& world, int element_count, int character_count,
               double spread_cosine) {
    std::mt19937 random(20240607);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    std::vector<proto::Element> elements;
    elements.push_back(MakeElement("earth", proto::TYPE_GROUND, kEarthRadius, MakeVector3(0, 0, 0),
                                   {0.35, 0.62, 0.30}));
    // The centre is about 594 from the origin, which leaves a gap of about 384 between the two
    // ground surfaces.
    elements.push_back(MakeElement("moon", proto::TYPE_GROUND, 60.0, MakeVector3(-260, 330, -420),
                                   {0.75, 0.70, 0.62}));
    // Counting starts at 2 for the two grounds already added: 100 elements mean food_2 to food_99,
    // and a count below 2 still leaves both grounds.
    for (int i = 2; i < element_count; ++i) {
        const double radius = 0.5 + 0.7 * unit(random);
        // The radius runs from 0.5 to 1.2, and the gap between the food's underside and the ground
        // from 0.3 to 1.8.
        const double height = kEarthRadius + radius + 0.3 + 1.5 * unit(random);
        elements.push_back(MakeElement("food_" + std::to_string(i), proto::TYPE_GREEN, radius,
                                       DirectionAroundUp(random, spread_cosine) * height,
                                       kFoodColours[i % kFoodColours.size()]));
    }

    std::vector<proto::Character> characters;
    characters.push_back(
        MakeCharacter(kPlayerName, kPlayerRadius, MakeVector3(0, 1, 0), kCharacterColours[0]));
    // The player is character 0, so a count of 0 still yields the player. Places are drawn
    // independently, so characters may overlap.
    for (int i = 1; i < character_count; ++i) {
        characters.push_back(MakeCharacter("bot_" + std::to_string(i), 1.0 + 1.5 * unit(random),
                                           DirectionAroundUp(random, spread_cosine),
                                           kCharacterColours[i % kCharacterColours.size()]));
    }

    proto::PlayerParameter rules;
    rules.set_vertical_speed(8.0);
    rules.set_horizontal_speed(6.0);
    rules.set_boost_speed(20.0);
    rules.set_friction(0.05);
    rules.set_victory_size(100.0);
    world.SetPlayerParameter(rules);
    world.SetOwnName(kPlayerName);
    world.Update(std::move(elements), std::move(characters), 100.0);
}

}  // namespace velorin::bench
