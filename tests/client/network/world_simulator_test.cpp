/*
 * Checks the client's local copy of the world: how snapshots replace it, how time and the own
 * character move on between snapshots, and what is derived from it for hits, mass changes and
 * drawing. Tests fill a WorldSimulator through Update or SwapSnapshot, name the own character
 * where the result depends on it, and then step or query it with times given by hand, so that
 * expected numbers can be worked out on paper. The tick, mass change and glide tests depend on
 * what earlier calls left behind, so the order of their calls is part of the test.
 */
#include "client/network/world_simulator.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "client/network/clock.h"
#include "rules/vector_math.h"

namespace velorin {
namespace {

// Stands for a coordinate that has been ruined. It compares unequal even to itself, so tests look
// for it with std::isnan or by its effect.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The default type is not ground, so an element made without a type is left out of
// GetGroundElements and exerts no pull in the stepping tests.
proto::Element MakeElement(const std::string& name, double radius, const proto::Vector3& position,
                           proto::TypeEnum type = proto::TYPE_GREEN, double mass = 1.0) {
    proto::Element element;
    element.set_name(name);
    element.set_type_enum(type);
    *element.mutable_color() = MakeVector3(0.25, 0.5, 0.75);
    element.mutable_physic()->set_radius(radius);
    element.mutable_physic()->set_mass(mass);
    *element.mutable_physic()->mutable_position() = position;
    return element;
}

// With radius 10, a character of radius 1 rests at distance 11 from the origin. The mass of 1e12
// gives a pull large enough to measure: 66.743 / d², or 0.1668575 at distance 20.
proto::Element Earth() {
    return MakeElement("earth", 10, MakeVector3(0, 0, 0), proto::TYPE_GROUND, 1e12);
}

// The status starts as on the ground, so a test that later finds STATUS_JUMPING knows that the
// step changed it.
proto::Character MakeCharacter(const std::string& name, double mass, double radius,
                               const proto::Vector3& position,
                               const proto::Vector3& velocity = {}) {
    proto::Character character;
    character.set_name(name);
    *character.mutable_color() = MakeVector3(1, 0.5, 0);
    character.mutable_physic()->set_mass(mass);
    character.mutable_physic()->set_radius(radius);
    *character.mutable_physic()->mutable_position() = position;
    *character.mutable_physic()->mutable_position_dt() = velocity;
    character.set_status_enum(proto::STATUS_ON_GROUND);
    return character;
}

// The tolerance is absolute and applies to each coordinate by itself, not to the length of the
// difference.
void ExpectVector(const proto::Vector3& v, double x, double y, double z, double tolerance = 1e-9) {
    EXPECT_NEAR(v.x(), x, tolerance);
    EXPECT_NEAR(v.y(), y, tolerance);
    EXPECT_NEAR(v.z(), z, tolerance);
}

// For a sphere's position, w is the radius. For its colour, w is 1 for an element and 2 for a
// character. EXPECT_FLOAT_EQ allows 4 units in the last place, which covers the conversion from
// double.
void ExpectVec4(const glm::vec4& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

TEST(WorldSimulatorTest, AccessorsFindReplaceAndRemoveTheFirstMatchByName) {
    WorldSimulator world;
    EXPECT_FALSE(world.HasData());
    // Two characters share a name on purpose, with masses 3 and 4 to tell them apart.
    auto first = MakeCharacter("twin", 3, 1, MakeVector3(1, 0, 0));
    auto second = MakeCharacter("twin", 4, 1, MakeVector3(2, 0, 0));
    // The update time cannot be predicted, so it is bracketed by one clock reading before the
    // Update and one after it.
    const double before = SystemClockSeconds();
    world.Update({MakeElement("rock", 1, MakeVector3(5, 0, 0)), Earth(),
                  MakeElement("moon", 3, MakeVector3(50, 0, 0), proto::TYPE_GROUND)},
                 {MakeCharacter("a", 2, 1, MakeVector3(0, 1, 0)), first, second}, 42.5);
    EXPECT_TRUE(world.HasData());
    EXPECT_EQ(world.GetTime(), 42.5);
    EXPECT_GE(world.GetUpdateTime(), before);
    EXPECT_LE(world.GetUpdateTime(), SystemClockSeconds());

    // Of the two twins the first in the list answers, with mass 3.
    EXPECT_EQ(world.GetCharacter("twin").physic().mass(), 3);
    // An unknown name gives an empty message, which serializes to no bytes, rather than an error.
    EXPECT_EQ(world.GetCharacter("nobody").SerializeAsString(), "");
    // The rock is first in the list but is not ground; Earth is the first ground element, ahead of
    // the moon with its radius of 3.
    EXPECT_EQ(world.GetGroundPhysic().radius(), 10);

    first.mutable_physic()->set_mass(30);
    world.SetCharacter(first);
    // SetCharacter replaces but does not add: the stranger is dropped and the count stays at
    // three.
    world.SetCharacter(MakeCharacter("stranger", 1, 1, MakeVector3(0, 0, 1)));
    auto characters = world.GetCharacters();
    ASSERT_EQ(characters.size(), 3u);
    EXPECT_EQ(characters[1].physic().mass(), 30);
    EXPECT_EQ(characters[2].physic().mass(), 4);

    // Each call removes one entry at most. From masses 2, 30 and 4 the first call takes "a", the
    // second the first twin, and the third finds nobody, which leaves the twin of mass 4.
    world.RemoveCharacter("a");
    world.RemoveCharacter("twin");
    world.RemoveCharacter("nobody");
    characters = world.GetCharacters();
    ASSERT_EQ(characters.size(), 1u);
    EXPECT_EQ(characters[0].physic().mass(), 4);

    const auto ground = world.GetGroundElements();
    ASSERT_EQ(ground.size(), 2u);
    EXPECT_EQ(ground[0].name(), "earth");
    EXPECT_EQ(ground[1].name(), "moon");

    world.Clear();
    EXPECT_TRUE(world.GetCharacters().empty());
    EXPECT_TRUE(world.GetElements().empty());
    // Without a ground element the ground's body is an empty message.
    EXPECT_EQ(world.GetGroundPhysic().SerializeAsString(), "");
}

TEST(WorldSimulatorTest, SwapSnapshotTakesTheListsAndHandsBackThePreviousOnes) {
    WorldSimulator world;
    world.Update({MakeElement("old", 1, MakeVector3(1, 0, 0))},
                 {MakeCharacter("a", 2, 1, MakeVector3(0, 1, 0))}, 1);
    WorldSimulator::Elements elements;
    *elements.Add() = Earth();
    *elements.Add() = MakeElement("rock", 1, MakeVector3(5, 0, 0));
    WorldSimulator::Characters characters;
    *characters.Add() = MakeCharacter("b", 3, 1, MakeVector3(0, 0, 11));
    const double before = SystemClockSeconds();
    // Both lists are passed to be exchanged, not copied: the world takes two elements and one
    // character, and the caller's variables end up with the one element and one character it held
    // before.
    world.SwapSnapshot(elements, characters, 7.5);

    const auto held = world.GetElements();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].name(), "earth");
    EXPECT_EQ(held[1].name(), "rock");
    ASSERT_EQ(world.GetCharacters().size(), 1u);
    EXPECT_EQ(world.GetCharacters()[0].name(), "b");
    EXPECT_EQ(world.GetTime(), 7.5);
    EXPECT_GE(world.GetUpdateTime(), before);
    // The caller now owns the previous contents. These are protobuf lists whose size is an int,
    // hence 1 and not 1u.
    ASSERT_EQ(elements.size(), 1);
    EXPECT_EQ(elements[0].name(), "old");
    ASSERT_EQ(characters.size(), 1);
    EXPECT_EQ(characters[0].name(), "a");
}

TEST(WorldSimulatorTest, PlayerParameterAndOwnNameAreKept) {
    WorldSimulator world;
    proto::PlayerParameter parameter;
    parameter.set_friction(0.25);
    parameter.add_color_parameters()->set_name("red");
    world.SetPlayerParameter(parameter);
    world.SetOwnName("me");
    // Protobuf messages have no operator==, so they are compared by their serialized bytes.
    EXPECT_EQ(world.GetPlayerParameter().SerializeAsString(), parameter.SerializeAsString());
    EXPECT_EQ(world.GetOwnName(), "me");
}

// The parameter is a gap in seconds and whether the character should move for it.
class StepOwnCharacterTest : public testing::TestWithParam<std::pair<double, bool>> {};

TEST_P(StepOwnCharacterTest, StepsOnlyForGapsFromATenthOfAMillisecondToOneSecond) {
    const auto [dt, moves] = GetParam();
    WorldSimulator world;
    // At distance 20 the character is well clear of the ground, so any step makes it fall. Even
    // the shortest gap that counts, 1e-4 s, lowers it by 0.1668575 · 1e-8 / 2, about 8.3e-10,
    // which a double near 20 still resolves.
    const auto own = MakeCharacter("me", 1, 1, MakeVector3(0, 0, 20));
    world.Update({Earth()}, {own}, 0);
    world.SetOwnName("me");
    world.StepOwnCharacter(world.GetGroundElements(), dt);
    const auto after = world.GetCharacter("me");
    if (moves) {
        EXPECT_LT(after.physic().position().z(), 20);
    } else {
        // Nothing at all may change, not even the status, which a step in the air would turn to
        // jumping.
        EXPECT_EQ(after.SerializeAsString(), own.SerializeAsString());
    }
}

// "Gap100usMoves": the gap in microseconds and what the character does.
std::string GapName(const testing::TestParamInfo<std::pair<double, bool>>& gap) {
    // The name may hold only letters, digits and underscores, so the gap is written as whole
    // microseconds. Rounding matters since 0.99e-4 · 1e6 may fall just short of 99; the result is
    // "Gap99usStays".
    return "Gap" + std::to_string(std::llround(gap.param.first * 1e6)) + "us" +
           (gap.param.second ? "Moves" : "Stays");
}

// The pairs sit on either side of both limits, and both limits are inclusive: 1e-4 and 1.0 move
// the character, 0.99e-4 and 1.0001 do not.
INSTANTIATE_TEST_SUITE_P(Bounds, StepOwnCharacterTest,
                         testing::Values(std::pair{0.0, false}, std::pair{0.99e-4, false},
                                         std::pair{1e-4, true}, std::pair{0.5, true},
                                         std::pair{1.0, true}, std::pair{1.0001, false},
                                         std::pair{3.0, false}),
                         GapName);

TEST(WorldSimulatorTest, StepOwnCharacterFallsUnderGravityInTheAir) {
    WorldSimulator world;
    const auto other = MakeCharacter("other", 1, 1, MakeVector3(0, 20, 0));
    // The rock lies between the character and Earth but is not ground, so it is not among the
    // elements handed to the step and does not disturb the expected force.
    world.Update({Earth(), MakeElement("rock", 1, MakeVector3(0, 0, 15))},
                 {other, MakeCharacter("me", 1, 1, MakeVector3(0, 0, 20))}, 0);
    world.SetOwnName("me");
    world.StepOwnCharacter(world.GetGroundElements(), 1.0);
    const auto me = world.GetCharacter("me");
    // F = 6.6743e-11 · 1e12 · 1 / 20² = 0.1668575 toward the centre.
    ExpectVector(me.g_force(), 0, 0, -0.1668575);
    // The normal points from Earth's centre to the character, opposite to the pull.
    ExpectVector(me.normal(), 0, 0, 1);
    // Starting at rest for one second, the fall is a · 1² / 2 and the speed is a. The mass is 1,
    // so the force above is also the acceleration.
    ExpectVector(me.physic().position(), 0, 0, 20 - 0.1668575 / 2);
    ExpectVector(me.physic().position_dt(), 0, 0, -0.1668575);
    EXPECT_EQ(me.status_enum(), proto::STATUS_JUMPING);
    // Only the own character is simulated here; the others wait for the next snapshot.
    EXPECT_EQ(world.GetCharacter("other").SerializeAsString(), other.SerializeAsString());
}

TEST(WorldSimulatorTest, StepOwnCharacterStandsOnTheGround) {
    WorldSimulator world;
    auto me = MakeCharacter("me", 1, 1, MakeVector3(0, 0, 11), MakeVector3(0.5, 0, 0));
    // It starts as jumping so that the landing has to change the status.
    me.set_status_enum(proto::STATUS_JUMPING);
    // A second, distant ground element must not make the character airborne.
    world.Update({Earth(), MakeElement("far", 10, MakeVector3(0, 1000, 0), proto::TYPE_GROUND, 1)},
                 {me}, 0);
    world.SetOwnName("me");
    world.StepOwnCharacter(world.GetGroundElements(), 0.5);
    const auto after = world.GetCharacter("me");
    EXPECT_EQ(after.status_enum(), proto::STATUS_ON_GROUND);
    // Pulled 0.0689 into the ground, then put back on its surface at distance 11,
    // with the velocity into the ground removed.
    EXPECT_NEAR(Length(after.physic().position()), 11, 1e-12);
    EXPECT_NEAR(Dot(after.physic().position_dt(), Normalize(after.physic().position())), 0, 1e-12);
    // Sideways it travels 0.5 · 0.5 = 0.25. Putting it back on the surface scales the position by
    // about 11 / 10.934, which makes x about 0.2515, hence the loose tolerance.
    EXPECT_NEAR(after.physic().position().x(), 0.25, 1e-2);
}

TEST(WorldSimulatorTest, StepOwnCharacterPutsABodyWithoutPositionInTheAir) {
    // On the ground, a character steers; one whose position is not a number must
    // not, until the next snapshot repairs it.
    WorldSimulator world;
    world.Update({Earth()}, {MakeCharacter("me", 1, 1, MakeVector3(kNaN, 0, 11))}, 0);
    world.SetOwnName("me");
    // The distance to Earth is not a number either. The status starts as on the ground, so the
    // step must actively take it away.
    world.StepOwnCharacter(world.GetGroundElements(), 0.5);
    EXPECT_EQ(world.GetCharacter("me").status_enum(), proto::STATUS_JUMPING);
}

TEST(WorldSimulatorTest, TickDoesNothingBeforeTheFirstSnapshot) {
    WorldSimulator world;
    // Two ticks are needed: the first could only start the clock, so the second is the first one
    // that would have elapsed time to add.
    world.Tick();
    world.Tick();
    EXPECT_EQ(world.GetTime(), 0);
    EXPECT_FALSE(world.HasData());
}

TEST(WorldSimulatorTest, TickAdvancesTheWorldTimeAndTheOwnCharacterByTheElapsedTime) {
    constexpr std::int64_t kStart = 5'000'000'000;  // nanoseconds of the monotonic clock
    WorldSimulator world;
    const auto start = MakeCharacter("me", 1, 1, MakeVector3(0, 0, 20));
    const auto other = MakeCharacter("other", 1, 1, MakeVector3(0, 20, 0));
    // The world time of 100 is unrelated to the 5 s on the monotonic clock: ticks add differences
    // to it and do not copy the clock.
    world.Update({Earth()}, {start, other}, 100);
    world.SetOwnName("me");
    world.Tick(kStart);
    // The first tick starts the clock: no time has been measured yet.
    EXPECT_EQ(world.GetTime(), 100);
    EXPECT_EQ(world.GetCharacter("me").SerializeAsString(), start.SerializeAsString());

    world.Tick(kStart + 500'000'000);
    EXPECT_DOUBLE_EQ(world.GetTime(), 100.5);
    // a = 6.6743e-11 · 1e12 / 20² = 0.1668575 toward the centre, over 0.5 s:
    // z = 20 − a · 0.5² / 2 = 19.9791428125, velocity −a · 0.5 = −0.08342875.
    ExpectVector(world.GetCharacter("me").physic().position(), 0, 0, 19.9791428125, 1e-12);
    ExpectVector(world.GetCharacter("me").physic().position_dt(), 0, 0, -0.08342875, 1e-12);
    // The other character is as far from Earth as the own one, so it would have fallen just as far
    // had it been stepped.
    EXPECT_EQ(world.GetCharacter("other").SerializeAsString(), other.SerializeAsString());

    // A gap of more than a second advances the time but not the character.
    const auto before_gap = world.GetCharacter("me");
    // The previous tick was at 0.5 s, so 2 s have passed: the time goes from 100.5 to 102.5, while
    // the step is refused for being longer than a second.
    world.Tick(kStart + 2'500'000'000);
    EXPECT_DOUBLE_EQ(world.GetTime(), 102.5);
    EXPECT_EQ(world.GetCharacter("me").SerializeAsString(), before_gap.SerializeAsString());
}

TEST(WorldSimulatorTest, PotentialHitPrefersElementsInOrderThenLighterCharacters) {
    WorldSimulator world;
    // At distance 10.5 the character overlaps Earth, whose surface it would touch at 11, and also
    // the gem, whose centre is 1 away with radii adding up to 2. The element "far" is 19.5 away
    // and out of reach.
    const auto me = MakeCharacter("me", 5, 1, MakeVector3(0, 0, 10.5));
    world.Update({MakeElement("far", 1, MakeVector3(0, 0, 30)), Earth(),
                  MakeElement("gem", 1, MakeVector3(0, 1, 10.5))},
                 {me}, 0);
    // Earth comes before the gem in the world's order.
    EXPECT_EQ(world.GetPotentialHit(me), "earth");

    // With the same places but the gem listed first, the answer changes: the order decides, not
    // the distance or size.
    world.Update({MakeElement("gem", 1, MakeVector3(0, 1, 10.5)), Earth()}, {me}, 0);
    EXPECT_EQ(world.GetPotentialHit(me), "gem");

    // At distance 30 Earth is out of reach, so the characters get their turn.
    const auto aloft = MakeCharacter("me", 5, 1, MakeVector3(0, 0, 30));
    world.Update({Earth()},
                 {aloft, MakeCharacter("heavy", 6, 1, MakeVector3(0, 1, 30)),
                  MakeCharacter("equal", 5, 1, MakeVector3(0, -1, 30)),
                  MakeCharacter("light", 1, 1, MakeVector3(1, 0, 30))},
                 0);
    // "heavy" comes first but outweighs the 5 of the character asking, so it is passed over. An
    // equal mass still counts, and "equal" is listed before "light".
    EXPECT_EQ(world.GetPotentialHit(aloft), "equal");
    world.RemoveCharacter("equal");
    EXPECT_EQ(world.GetPotentialHit(aloft), "light");
    world.RemoveCharacter("light");
    // Only "heavy" and the character itself are left. It overlaps itself with an equal mass, yet
    // it is not its own hit.
    EXPECT_EQ(world.GetPotentialHit(aloft), "");
}

TEST(WorldSimulatorTest, CheckMassChangeReportsEachGrowthOrLossOnce) {
    WorldSimulator world;
    auto me = MakeCharacter("me", 10, 1, MakeVector3(0, 0, 11));
    const auto other = MakeCharacter("other", 3, 1, MakeVector3(0, 11, 0));
    // Changes the mass of the shared "me" and sends the whole world again, as a snapshot would.
    // "other" keeps its mass of 3 and stands first in the list.
    const auto with_mass = [&](double mass) {
        me.mutable_physic()->set_mass(mass);
        world.Update({}, {other, me}, 0);
    };
    with_mass(10);
    // No reference yet: the first call only takes one.
    EXPECT_EQ(world.CheckMassChange("me"), 0);
    EXPECT_EQ(world.CheckMassChange("me"), 0);
    with_mass(11);
    // The result is 2 for growth, 1 for a loss and 0 for nothing to report. The call also moves
    // the reference to 11, so asking again gives 0.
    EXPECT_EQ(world.CheckMassChange("me"), 2);
    EXPECT_EQ(world.CheckMassChange("me"), 0);
    with_mass(10.95);
    EXPECT_EQ(world.CheckMassChange("me"), 0);  // a loss of 0.05 is not reported
    // The reference followed the mass down to 10.95 although that loss was not reported, so this
    // one is measured from there and not from 11.
    with_mass(10.8);
    EXPECT_EQ(world.CheckMassChange("me"), 1);  // 0.15 below the last reference
    EXPECT_EQ(world.CheckMassChange("me"), 0);
    // Another character's change says nothing about the player.
    EXPECT_EQ(world.CheckMassChange("other"), 0);
    // The reference has passed to "other" at 3, which has not changed, so the growth of "me" from
    // 10.8 to 20 goes unnoticed.
    with_mass(20);
    EXPECT_EQ(world.CheckMassChange("other"), 0);
}

TEST(WorldSimulatorTest, CheckMassChangeReportsNothingWhileThePlayerIsAbsent) {
    WorldSimulator world;
    world.Update({}, {MakeCharacter("me", 10, 1, MakeVector3(0, 0, 11))}, 0);
    EXPECT_EQ(world.CheckMassChange("me"), 0);
    // The reference is "me" at 10 when the character vanishes. Its absence must not be taken for a
    // loss of 10.
    world.RemoveCharacter("me");
    EXPECT_EQ(world.CheckMassChange("me"), 0);
    // Back with a different mass: the absent frame was the reference, so no sound.
    world.Update({}, {MakeCharacter("me", 4, 1, MakeVector3(0, 0, 11))}, 0);
    EXPECT_EQ(world.CheckMassChange("me"), 0);
    // The call above took 4 as the new reference, so going down to 3 is an ordinary loss again.
    world.Update({}, {MakeCharacter("me", 3, 1, MakeVector3(0, 0, 11))}, 0);
    EXPECT_EQ(world.CheckMassChange("me"), 1);
}

TEST(WorldSimulatorTest, BuildSpheresCullsBobsAndExtrapolates) {
    WorldSimulator world;
    // It lies straight ahead, where it would be drawn if it were not dead.
    auto dead = MakeCharacter("dead", 2, 1, MakeVector3(0, 0, 20));
    dead.set_status_enum(proto::STATUS_DEAD);
    // The velocity of 3 would shift it by 1.5 in x over the 0.5 s if the own character were
    // extrapolated like the others.
    auto own = MakeCharacter("me", 2, 1.5, MakeVector3(0, 0.5, 20), MakeVector3(3, 0, 0));
    auto other = MakeCharacter("other", 2, 1, MakeVector3(1, 0, 20), MakeVector3(0, 2, -1));
    *other.mutable_color() = MakeVector3(0, 1, 0);
    world.Update(
        {
            MakeElement("planet", 100, MakeVector3(0, 0, -200)),  // large: always drawn
            MakeElement("behind", 1, MakeVector3(0, 0, -20)),     // facing away: culled
            MakeElement("gem", 1, MakeVector3(0, 0, 20)),         // bobs
            MakeElement("edge", 1, MakeVector3(6, 0, 8)),         // cosine exactly 0.8
            MakeElement("fifty", 50, MakeVector3(0, 0, -200)),    // not large: culled
            MakeElement("fiftyish", 50, MakeVector3(0, 0, 200)),  // visible, does not bob
        },
        {dead, own, other, MakeCharacter("away", 2, 1, MakeVector3(0, 0, -20))}, 1.5);
    world.SetOwnName("me");

    // A body is culled when the cosine between its position and this direction is at most 0.8, so
    // "edge" at 8 / 10 just goes. Five remain, elements first and then characters, each in the
    // world's order. The bob multiplies the gem's position: |sin(6.436 · 1.5)| is about 0.2272,
    // which gives b = 1.002272 and z = 20 · b = 20.04544.
    const Spheres spheres = world.BuildSpheres(MakeVector3(0, 0, 1), 0.5);
    ASSERT_EQ(spheres.positions.size(), 5u);
    ASSERT_EQ(spheres.colors.size(), 5u);
    // The planet stays exactly at −200 at world time 1.5, so large elements do not bob.
    ExpectVec4(spheres.positions[0], 0, 0, -200, 100);
    ExpectVec4(spheres.colors[0], 0.25f, 0.5f, 0.75f, 1);
    // b = 1 + 0.01·|sin(w·1.5)|, w = 2 + (FNV-1a("gem") mod 5000) / 1000 = 6.436.
    ExpectVec4(spheres.positions[1], 0, 0, 20.045443996073043f, 1);
    // Radius 50 falls between the two rules: too small to be drawn regardless of the view, too
    // large to bob.
    ExpectVec4(spheres.positions[2], 0, 0, 200, 50);
    // The own character where it is; another extrapolated by 0.5 s of velocity.
    ExpectVec4(spheres.positions[3], 0, 0.5f, 20, 1.5f);
    ExpectVec4(spheres.colors[3], 1, 0.5f, 0, 2);
    // The velocity (0, 2, −1) over 0.5 s adds (0, 1, −0.5) to (1, 0, 20).
    ExpectVec4(spheres.positions[4], 1, 1, 19.5f, 1);
    ExpectVec4(spheres.colors[4], 0, 1, 0, 2);
}

// A snapshot that puts another player a little off from where it was drawn,
// and a small correction of the own character, glide over a few frames; a
// jump too large to hide is drawn at once.
TEST(WorldSimulatorTest, SmallChangesOfPlaceAreDrawnAsAGlide) {
    WorldSimulator world;
    world.SetOwnName("me");
    const auto me = MakeCharacter("me", 2, 1, MakeVector3(0, 0, 20));
    world.Update({},
                 {me, MakeCharacter("amy", 2, 1, MakeVector3(2, 0, 20), MakeVector3(1, 0, 0)),
                  MakeCharacter("bob", 2, 1, MakeVector3(0, 2, 20))},
                 1);
    // Read before the next Update, which is what gives Amy a new place. The second argument is the
    // time by which the position is extrapolated.
    const proto::Vector3 amy_drawn = world.DrawnPosition("amy", 0);
    // Amy comes a unit off her course, Bob ten units away.
    world.Update({},
                 {me, MakeCharacter("amy", 2, 1, MakeVector3(2, 1, 20), MakeVector3(1, 0, 0)),
                  MakeCharacter("bob", 2, 1, MakeVector3(0, 12, 20))},
                 1.1);
    // At the moment of the snapshot she is still drawn at the old place, although the world
    // already has her a unit away.
    EXPECT_LT(Length(world.DrawnPosition("amy", 0) - amy_drawn), 0.01);
    // Half a second later the offset has all but faded, and her velocity has carried her from x =
    // 2 to 2.5.
    EXPECT_LT(Length(world.DrawnPosition("amy", 0.5) - MakeVector3(2.5, 1, 20)), 0.01);
    // Ten units are too far to glide, so Bob is at the new place at once, and exactly so.
    EXPECT_EQ(Length(world.DrawnPosition("bob", 0) - MakeVector3(0, 12, 20)), 0.0);

    // The server's copy puts the own character 2 back.
    EXPECT_NEAR(world.CorrectOwn(MakeVector3(0, 0, 18)), 2.0, 1e-12);
    world.Update({}, {MakeCharacter("me", 2, 1, MakeVector3(0, 0, 18))}, 1.2);
    EXPECT_LT(Length(world.DrawnPosition("me", 0) - MakeVector3(0, 0, 20)), 0.01);
    // The tolerance is twice Amy's because the offset that fades is twice as large.
    EXPECT_LT(Length(world.DrawnPosition("me", 0.5) - MakeVector3(0, 0, 18)), 0.02);
    // The spheres are drawn where DrawnPosition has them.
    ExpectVec4(world.BuildSpheres(MakeVector3(0, 0, 1), 0.5).positions[0], 0, 0,
               static_cast<float>(world.DrawnPosition("me", 0.5).z()), 1);
}

TEST(WorldSimulatorTest, BuildSpheresBobsWithTheWorldTimeOnly) {
    WorldSimulator world;
    world.Update({MakeElement("gem", 1, MakeVector3(0, 0, 20))}, {}, 0);
    // An extrapolation of 123 s leaves the gem in place: the bob follows the world time, which is
    // 0 here, and the sine of 0 is 0.
    const Spheres at_zero = world.BuildSpheres(MakeVector3(0, 0, 1), 123);
    ASSERT_EQ(at_zero.positions.size(), 1u);
    ExpectVec4(at_zero.positions[0], 0, 0, 20, 1);
    // Seen in the opposite direction the cosine is −1, so the gem is culled.
    EXPECT_TRUE(world.BuildSpheres(MakeVector3(0, 0, -1), 0).positions.empty());
}

TEST(WorldSimulatorTest, ViewThatIsNotANumberCullsNothing) {
    // A broken own position makes the view direction NaN, and no cosine with it
    // is at most 0.8: every sphere is drawn until a snapshot repairs the position.
    WorldSimulator world;
    // This character and the gem lie below the origin while the own one is above it, so a proper
    // view along the own position would cull both.
    auto other = MakeCharacter("other", 2, 1, MakeVector3(0, 0, -30), MakeVector3(1, 0, 0));
    world.Update({MakeElement("gem", 1, MakeVector3(0, 0, -20))},
                 {MakeCharacter("me", 2, 1.5, MakeVector3(kNaN, 0, 11)), other}, 0);
    world.SetOwnName("me");
    const Spheres spheres = world.BuildSpheres(MakeVector3(kNaN, kNaN, kNaN), 0.5);
    ASSERT_EQ(spheres.positions.size(), 3u);
    ExpectVec4(spheres.positions[0], 0, 0, -20, 1);  // no bob at world time 0
    // A comparison with NaN fails even against NaN, so the fields are checked one by one instead
    // of with ExpectVec4. The coordinates that are still numbers come through unchanged.
    EXPECT_TRUE(std::isnan(spheres.positions[1].x));
    EXPECT_FLOAT_EQ(spheres.positions[1].z, 11);
    EXPECT_FLOAT_EQ(spheres.positions[1].w, 1.5f);
    // Extrapolation works as usual: 1 · 0.5 in x.
    ExpectVec4(spheres.positions[2], 0.5f, 0, -30, 1);
}

TEST(WorldSimulatorTest, CheckMassChangeAboutAnotherCharacterThanTheReferenceIsNothing) {
    // The reference is a character's name together with its mass, and each question replaces it.
    // What is compared is the reference character, not the one asked about, which is why asking
    // about somebody else who is present has to give 0.
    WorldSimulator world;
    const auto other = MakeCharacter("other", 3, 1, MakeVector3(0, 11, 0));
    world.Update({}, {MakeCharacter("me", 10, 1, MakeVector3(0, 0, 11)), other}, 0);
    EXPECT_EQ(world.CheckMassChange("me"), 0);  // the reference is now "me" at 10
    world.Update({}, {MakeCharacter("me", 12, 1, MakeVector3(0, 0, 11)), other}, 0);
    // Asked about "other", which is there: the grown reference says nothing.
    EXPECT_EQ(world.CheckMassChange("other"), 0);
    // The reference is now "other" at 3. Asked about a name nobody has, the
    // reference's own change still counts: "other" lost 1.
    world.Update({}, {MakeCharacter("other", 2, 1, MakeVector3(0, 11, 0))}, 0);
    EXPECT_EQ(world.CheckMassChange("ghost"), 1);
}

}  // namespace
}  // namespace velorin
