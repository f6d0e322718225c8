// What each update stream is sent of a tick: the caps around its character, the
// leaders, its own characters and the ground, assembled from bytes made once.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "rules/vector_math.h"
#include "server/world/tick_snapshot.h"
#include "tests/support/case_name.h"

namespace velorin::server {
namespace {

// Identities the tick tells things apart by; never the same twice.
std::uint64_t NextIdentity() {
    static std::uint64_t next = 0;
    return ++next;
}

// The world's fastest plausible speed: a client 5.25 units ahead of the
// server's copy at 0.25 s, which at the viewer's distance of 101 from the
// centre is a margin of 2.98 degrees around the client's caps (36.87 degrees
// drawn, 45.57 listed as nearby).
constexpr double kMaxSpeed = 21.0;
constexpr double kViewerDistance = 101.0;
constexpr char kViewer[] = "ipv4:127.0.0.1:5000";
constexpr char kOther[] = "ipv4:127.0.0.1:6000";

// The point at distance from the centre, degrees away from the viewer's
// direction (+y), turned toward +x.
proto::Vector3 At(double degrees, double distance = kViewerDistance) {
    const double angle = degrees * std::numbers::pi / 180.0;
    return MakeVector3(distance * std::sin(angle), distance * std::cos(angle), 0.0);
}

proto::Element Food(const std::string& name, const proto::Vector3& position) {
    proto::Element food;
    food.set_name(name);
    food.set_type_enum(proto::TYPE_GREEN);
    *food.mutable_color() = MakeVector3(0.35, 0.9, 0.3);
    food.mutable_physic()->set_radius(0.5);
    food.mutable_physic()->set_mass(1.0);
    *food.mutable_physic()->mutable_position() = position;
    return food;
}

proto::Element Ground(const std::string& name, const proto::Vector3& position) {
    proto::Element ground = Food(name, position);
    ground.set_type_enum(proto::TYPE_GROUND);
    ground.mutable_physic()->set_radius(14.0);
    return ground;
}

// A character with everything a server fills in.
proto::Character Character(const std::string& name, const proto::Vector3& position, double mass,
                           proto::StatusEnum status = proto::STATUS_ON_GROUND) {
    proto::Character character;
    character.set_name(name);
    *character.mutable_color() = MakeVector3(0.9, 0.2, 0.2);
    character.mutable_physic()->set_mass(mass);
    character.mutable_physic()->set_radius(0.5 * std::cbrt(mass));
    *character.mutable_physic()->mutable_position() = position;
    *character.mutable_physic()->mutable_position_dt() = MakeVector3(1.0, 0.0, 2.0);
    *character.mutable_g_force() = MakeVector3(0.0, -10.0, 0.0);
    *character.mutable_normal() = MakeVector3(0.0, 1.0, 0.0);
    character.set_status_enum(status);
    character.mutable_special_effect_boost()->set_effect_duration(0.6);
    character.mutable_special_effect_boost()->set_cooldown_duration(3.0);
    character.set_character_type(proto::CHARACTER_PLAYER);
    return character;
}

// Another player's character as a stream carries it: without what only its
// own client reads.
proto::Character Lean(proto::Character character) {
    character.clear_g_force();
    character.clear_normal();
    character.clear_special_effect_boost();
    return character;
}

// Food as every stream carries it: without the mass no client reads.
proto::Element Sent(proto::Element food) {
    food.mutable_physic()->clear_mass();
    return food;
}

// The bytes of a stream's snapshot, and the snapshot they parse to.
std::string BytesOf(const grpc::ByteBuffer& buffer) {
    std::vector<grpc::Slice> slices;
    EXPECT_TRUE(buffer.Dump(&slices).ok());
    std::string bytes;
    for (const auto& slice : slices) {
        bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
    }
    return bytes;
}

proto::UpdateResponse Parse(const std::string& bytes) {
    proto::UpdateResponse snapshot;
    EXPECT_TRUE(snapshot.ParseFromString(bytes));
    return snapshot;
}

// The stream's snapshot equals the message built field by field, to the byte.
void ExpectSnapshot(const TickSnapshot& tick, const std::string& connection,
                    const proto::UpdateResponse& expected) {
    const std::string bytes = BytesOf(tick.Assemble(connection));
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(Parse(bytes), expected))
        << "got:\n"
        << Parse(bytes).DebugString() << "expected:\n"
        << expected.DebugString();
    EXPECT_EQ(bytes, expected.SerializeAsString());
}

struct CapCase {
    const char* name;
    friend void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }
    enum Kind { kFood, kCharacter, kGround } kind;
    double degrees;
    bool sent;
};

class CapTest : public testing::TestWithParam<CapCase> {};

TEST_P(CapTest, SendsWhatTheClientShowsWithItsMargin) {
    const CapCase& c = GetParam();
    TickSnapshot tick(1, 10.0, kMaxSpeed);
    const proto::Vector3 where = At(c.degrees, kViewerDistance + 1.0);
    if (c.kind == CapCase::kFood) tick.AddFood(Food("thing", where), NextIdentity());
    if (c.kind == CapCase::kGround) tick.AddGround(Ground("thing", where), NextIdentity());
    if (c.kind == CapCase::kCharacter)
        tick.AddCharacter(Character("thing", where, 5), kOther, NextIdentity());
    tick.AddCharacter(Character("viewer", At(0), 10), kViewer, NextIdentity());
    // Eleven heavier characters behind the world make the leaders, so that the
    // character tested is sent only for where it is.
    for (int i = 0; i < 11; ++i) {
        tick.AddCharacter(Character("far-" + std::to_string(i), At(180), 50 + i), kOther,
                          NextIdentity());
    }
    tick.Finish();
    const proto::UpdateResponse snapshot = Parse(BytesOf(tick.Assemble(kViewer)));
    std::set<std::string> names;
    for (const auto& element : snapshot.elements()) names.insert(element.name());
    for (const auto& character : snapshot.characters()) names.insert(character.name());
    EXPECT_EQ(names.contains("thing"), c.sent);
    EXPECT_TRUE(names.contains("viewer"));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, CapTest,
    testing::Values(CapCase{"FoodUnderThePlayer", CapCase::kFood, 0.0, true},
                    CapCase{"FoodAtTheDrawnEdge", CapCase::kFood, 36.8, true},
                    CapCase{"FoodWithinTheMargin", CapCase::kFood, 39.7, true},
                    CapCase{"FoodBeyondTheMargin", CapCase::kFood, 40.0, false},
                    CapCase{"FoodOnTheFarSide", CapCase::kFood, 180.0, false},
                    CapCase{"CharacterAtTheNearbyEdge", CapCase::kCharacter, 45.5, true},
                    CapCase{"CharacterWithinTheMargin", CapCase::kCharacter, 48.4, true},
                    CapCase{"CharacterBeyondTheMargin", CapCase::kCharacter, 48.7, false},
                    CapCase{"CharacterOnTheFarSide", CapCase::kCharacter, 120.0, false},
                    CapCase{"GroundOnTheFarSide", CapCase::kGround, 180.0, true}),
    test::CaseName());

TEST(TickSnapshotTest, OwnCharactersAndLeadersGoEverywhereTheOwnWhole) {
    TickSnapshot tick(1, 12.5, kMaxSpeed);
    tick.AddFood(Food("berry-far", At(170)), NextIdentity());
    tick.AddFood(Food("berry-near", At(10)), NextIdentity());
    tick.AddGround(Ground("hill-far", At(150)), NextIdentity());
    std::vector<proto::Character> all;
    // Twelve heavy characters on the far side, of which the ten heaviest lead;
    // a dead one, heavier still, does not.
    for (int i = 0; i < 12; ++i) {
        all.push_back(Character(fmt::format("heavy-{:02}", i), At(170), 20 + i));
    }
    all.push_back(Character("heavy-dead", At(170), 99, proto::STATUS_DEAD));
    // The viewer's own dead character of an earlier life, far away; its
    // living one; another player near it of equal mass, ranked first by name.
    all.push_back(Character("me-before", At(160), 1, proto::STATUS_DEAD));
    all.push_back(Character("me-now", At(0), 15));
    all.push_back(Character("ann", At(20), 15));
    for (const auto& character : all) {
        const bool own = character.name().starts_with("me-");
        tick.AddCharacter(character, own ? kViewer : kOther, NextIdentity());
    }
    tick.Finish();

    proto::UpdateResponse expected;
    for (const auto& character : all) {
        const std::string& name = character.name();
        if (name.starts_with("me-")) {
            *expected.add_characters() = character;
        } else if (name == "ann" || (name.starts_with("heavy-") && name != "heavy-dead" &&
                                     character.physic().mass() >= 22)) {
            *expected.add_characters() = Lean(character);
        }
    }
    *expected.add_elements() = Sent(Food("berry-near", At(10)));
    *expected.add_elements() = Ground("hill-far", At(150));
    expected.set_time(12.5);
    // Twelve heavy, then ann and me-now at 15.
    expected.set_player_rank(14);
    ExpectSnapshot(tick, kViewer, expected);
}

TEST(TickSnapshotTest, AStreamWithoutALivingCharacterGetsTheWholeWorld) {
    TickSnapshot tick(1, 3.0, kMaxSpeed);
    std::vector<proto::Element> food;
    for (int i = 0; i < 5; ++i) food.push_back(Food(fmt::format("berry-{}", i), At(40.0 * i)));
    for (const auto& element : food) tick.AddFood(element, NextIdentity());
    tick.AddGround(Ground("earth", MakeVector3(0, 0, 0)), NextIdentity());
    const proto::Character dead = Character("gone", At(0), 1, proto::STATUS_DEAD);
    const proto::Character other = Character("other", At(90), 12);
    tick.AddCharacter(dead, kViewer, NextIdentity());
    tick.AddCharacter(other, kOther, NextIdentity());
    tick.Finish();

    proto::UpdateResponse whole;
    *whole.add_characters() = dead;
    *whole.add_characters() = other;
    for (const auto& element : food) *whole.add_elements() = Sent(element);
    *whole.add_elements() = Ground("earth", MakeVector3(0, 0, 0));
    whole.set_time(3.0);
    // A connection whose character died, and one that never made any.
    ExpectSnapshot(tick, kViewer, whole);
    ExpectSnapshot(tick, "ipv4:127.0.0.1:7000", whole);
}

// No food within the caps is left out, however crowded they are.
TEST(TickSnapshotTest, ACrowdedCapSendsAllItsFood) {
    TickSnapshot tick(1, 1.0, kMaxSpeed);
    // Food every 0.1 degree up to 20 degrees from the viewer, in a shuffled
    // order.
    std::vector<int> steps(200);
    for (int i = 0; i < 200; ++i) steps[static_cast<std::size_t>(i)] = (i * 77) % 200;
    for (const int step : steps)
        tick.AddFood(Food(std::to_string(step), At(0.1 * step)), NextIdentity());
    tick.AddCharacter(Character("viewer", At(0), 10), kViewer, NextIdentity());
    tick.Finish();
    const proto::UpdateResponse snapshot = Parse(BytesOf(tick.Assemble(kViewer)));
    std::vector<int> sent;
    for (const auto& element : snapshot.elements()) sent.push_back(std::stoi(element.name()));
    // All of it, in the order of the world.
    EXPECT_EQ(sent, steps);
}

}  // namespace
}  // namespace velorin::server
