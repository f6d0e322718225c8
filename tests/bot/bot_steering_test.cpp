/*
 * Checks the geometry a bot steers by, using small hand-built scenes whose answers can be worked
 * out on paper. Sphere and Body build the elements and characters, and ExpectVector compares a
 * direction by component. In most scenes the bot stands at (0, 0, 10) with up along z, so the
 * ground plane is x and y. No server or network is needed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot/bot_steering.h"
#include "rules/vector_math.h"

namespace velorin::bot {
namespace {

proto::Element Sphere(const std::string& name, proto::TypeEnum type, const proto::Vector3& at,
                      double radius) {
    proto::Element element;
    element.set_name(name);
    element.set_type_enum(type);
    *element.mutable_physic()->mutable_position() = at;
    element.mutable_physic()->set_radius(radius);
    return element;
}

// The radius is fixed at 1, so two bodies touch when their centres are at most 2 apart.
proto::Character Body(const std::string& name, const proto::Vector3& at, double mass,
                      proto::StatusEnum status = proto::STATUS_ON_GROUND) {
    proto::Character character;
    character.set_name(name);
    *character.mutable_physic()->mutable_position() = at;
    character.mutable_physic()->set_radius(1);
    character.mutable_physic()->set_mass(mass);
    character.set_status_enum(status);
    return character;
}

// The tolerance leaves room for rounding in the normalisation. A NaN component fails, so a zero
// vector divided by its length would be noticed.
void ExpectVector(const proto::Vector3& v, double x, double y, double z) {
    EXPECT_NEAR(v.x(), x, 1e-12);
    EXPECT_NEAR(v.y(), y, 1e-12);
    EXPECT_NEAR(v.z(), z, 1e-12);
}

TEST(BotSteeringTest, NearestFoodIsNeverGround) {
    // The earth's surface is 1 away from the bot and "near" has its centre 3 away, so the ground
    // must be left out by type, not by distance.
    const std::vector<proto::Element> elements = {
        Sphere("earth", proto::TYPE_GROUND, MakeVector3(0, 0, 0), 9),
        Sphere("far", proto::TYPE_GREEN, MakeVector3(0, 0, -10), 0.5),
        Sphere("near", proto::TYPE_BROWN, MakeVector3(3, 0, 10), 0.5),
    };
    const proto::Vector3 at = MakeVector3(0, 0, 10);
    ASSERT_NE(NearestFood(elements, at), nullptr);
    EXPECT_EQ(NearestFood(elements, at)->name(), "near");
    // With nothing but ground there is no food, and the answer is a null pointer.
    EXPECT_EQ(NearestFood({elements[0]}, at), nullptr);
}

TEST(BotSteeringTest, GroundDirectionLiesAcrossTheNormal) {
    const proto::Vector3 at = MakeVector3(0, 0, 10);
    const proto::Vector3 up = MakeVector3(0, 0, 1);
    // The offset (5, 0, 3) loses its part along up and becomes (5, 0, 0), then unit length. In the
    // last case the offset (0, 0, 20) is all along up, so no direction remains.
    ExpectVector(GroundDirection(at, up, MakeVector3(5, 0, 13)), 1, 0, 0);
    ExpectVector(GroundDirection(at, up, MakeVector3(0, -2, 4)), 0, -1, 0);
    ExpectVector(GroundDirection(at, up, MakeVector3(0, 0, 30)), 0, 0, 0);
}

TEST(BotSteeringTest, TouchesFoodFirstThenCharactersNotHeavier) {
    const proto::Character own = Body("me", MakeVector3(0, 0, 10), 10);
    const proto::Element earth = Sphere("earth", proto::TYPE_GROUND, MakeVector3(0, 0, 0), 9.5);
    const proto::Element berry = Sphere("berry", proto::TYPE_GREEN, MakeVector3(1.2, 0, 10), 0.5);
    // All of these touch the bot, being 1.5 or less away. "heavy" is ruled out by its mass, "dead"
    // by its status and the bot itself by being the eater; "light" weighs exactly the same and may
    // be eaten.
    const std::vector<proto::Character> others = {
        own,
        Body("heavy", MakeVector3(1.5, 0, 10), 11),
        Body("dead", MakeVector3(-1.5, 0, 10), 1, proto::STATUS_DEAD),
        Body("light", MakeVector3(0, 1.5, 10), 10),
    };
    // The berry touches too: 1.2 apart against radii of 1 + 0.5. The earth overlaps as well, 10
    // against 10.5, but is never a meal.
    EXPECT_EQ(EdibleTouch({earth, berry}, others, own), "berry");
    EXPECT_EQ(EdibleTouch({earth}, others, own), "light");
    EXPECT_EQ(EdibleTouch({earth}, {own, others[1], others[2]}, own), "");
}

// The expected direction is the wanted velocity minus the current one, without its vertical part,
// scaled to unit length.
TEST(BotSteeringTest, SteeringCancelsSidewaysDrift) {
    const proto::Vector3 up = MakeVector3(0, 0, 1);
    const proto::Vector3 east = MakeVector3(1, 0, 0);
    // At rest: straight toward the target.
    ExpectVector(SteeringDirection(MakeVector3(0, 0, 0), up, east, 8), 1, 0, 0);
    // Drifting north at 6 while wanting 8 east: (8, -6) / 10; falling does not count.
    ExpectVector(SteeringDirection(MakeVector3(0, 6, -3), up, east, 8), 0.8, -0.6, 0);
    // Already there.
    ExpectVector(SteeringDirection(MakeVector3(8, 0, 2), up, east, 8), 0, 0, 0);
}

}  // namespace
}  // namespace velorin::bot
