// The game's rules on the server's world, with numbers worked out by hand from
// SmallWorld: start mass 10, radius 0.5 * cbrt(mass), eat_speed 2, bites of at most
// 5, an earth of radius 100 at the origin without gravity, one berry (mass 1,
// radius 0.5) and one crystal (mass 8, radius 1) on its surface.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/vector_math.h"
#include "server/world/game_world.h"
#include "server/world/tick_snapshot.h"
#include "tests/server/server_test_util.h"
#include "tests/support/case_name.h"

namespace velorin::server {
namespace {

using test::MakeCreateRequest;
using test::MakeReport;

// 0.5 * cbrt(m) for the masses the tests reach.
constexpr double kRadius10 = 1.077217345015942;
// Start mass 10 plus the berry's 1.
constexpr double kRadius11 = 1.1119900452846576;
// Start mass 10 plus 5, the most that one bite gives.
constexpr double kRadius15 = 1.233106037165235;

// Runs a GameWorld on times the test passes in, with no real clock: Step moves the world to a
// time, and requests carry their own. Times count in seconds from 0, and a test passes them in
// rising order.
class GameWorldTest : public testing::Test {
  protected:
    // Replaces the world together with its characters, so a test that needs other rules calls this
    // before its first Join.
    void Make(WorldFile file = test::SmallWorld()) {
        world_ = std::make_unique<GameWorld>(std::move(file), 7);
    }
    void SetUp() override { Make(); }
    // SmallWorld with its players' rules changed.
    void MakeWithRules(const std::function<void(proto::PlayerParameter&)>& change) {
        WorldFile file = test::SmallWorld();
        change(*file.mutable_world()->mutable_player_parameter());
        Make(std::move(file));
    }

    // The owner stands for the connection that holds the character; later reports for it must come
    // from the same owner. A failed assertion here ends the helper, not the test.
    void Join(const std::string& name, double now = 0.0, const std::string& owner = "a") {
        ASSERT_TRUE(world_->CreateCharacter(MakeCreateRequest(name), owner, now).ok()) << name;
    }
    proto::Character Character(const std::string& name) const {
        const auto character = world_->FindCharacter(name);
        EXPECT_TRUE(character.has_value()) << name << " is not in the world";
        // Falls back to an empty character, so a missing one fails the test without dereferencing
        // an empty optional.
        return character.value_or(proto::Character{});
    }
    double Mass(const std::string& name) const { return Character(name).physic().mass(); }
    proto::Vector3 ElementPosition(const std::string& name) const {
        const auto element = world_->FindElement(name);
        EXPECT_TRUE(element.has_value()) << name << " is not in the world";
        return element ? element->physic().position() : proto::Vector3{};
    }
    // Reports name just above target (an element or a character), touching it,
    // and biting it. Above it the eater is in the air, where on this world
    // without gravity only max_speed bounds how far a report may go.
    grpc::Status Bite(const std::string& name, const std::string& target, double now,
                      const std::string& owner = "a") {
        // An element is looked up first, then a character. The two cannot be confused, since a
        // character may not take an element's name.
        const auto element = world_->FindElement(target);
        const proto::Physic body = element ? element->physic() : Character(target).physic();
        // Nine tenths of the two radii makes the bodies overlap, which counts as touching even
        // with contact_tolerance 0. For a new character and a berry it is 0.9 * (1.077 + 0.5) =
        // 1.42.
        const double touching = 0.9 * (body.radius() + Character(name).physic().radius());
        // The earth's centre is the origin, so the normalized position of the target points
        // straight up from the ground. Over a berry at 100.5 the eater is at about 101.92, above
        // the 101.08 where it would stand.
        const proto::Vector3 position = body.position() + Normalize(body.position()) * touching;
        // An OK status says that the report was accepted, not that the target was eaten; tests
        // check the eating separately.
        return world_->Report(MakeReport(name, position, {}, target), owner, now);
    }

    // The whole world, as a stream without a character of its own gets it.
    proto::UpdateResponse WholeWorld() const {
        // The snapshot is filled, then finished, then assembled for one reader. No test character
        // is called "nobody", so the result has no part of its own for the reader.
        TickSnapshot tick(1, world_->GetTime(), world_->GetRules().max_speed());
        world_->FillTick(tick);
        tick.Finish();
        std::vector<grpc::Slice> slices;
        EXPECT_TRUE(tick.Assemble("nobody").Dump(&slices).ok());
        proto::UpdateResponse snapshot;
        // The size is checked first, so that slices[0] is not read when Dump gave nothing.
        EXPECT_TRUE(slices.size() == 1 &&
                    snapshot.ParseFromArray(slices[0].begin(), static_cast<int>(slices[0].size())));
        return snapshot;
    }

    // The world's log lines so far that start with prefix.
    std::vector<std::string> Logged(const std::string& prefix) {
        // Lines taken from the world are kept in logged_, so a later call with another prefix
        // still finds what an earlier call took.
        for (auto& line : world_->TakeLog()) {
            logged_.push_back(std::move(line.text));
        }
        std::vector<std::string> found;
        for (const auto& line : logged_) {
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        }
        return found;
    }

    std::unique_ptr<GameWorld> world_;
    std::vector<std::string> logged_;
};

TEST_F(GameWorldTest, NewCharacterDropsFromAboveTheEarthWhileLoading) {
    Join("zoe");
    const proto::Character zoe = Character("zoe");
    EXPECT_EQ(zoe.physic().mass(), 10.0);
    EXPECT_NEAR(zoe.physic().radius(), kRadius10, 1e-12);
    // Earth radius 100, the character's radius, drop height 5.
    EXPECT_NEAR(Length(zoe.physic().position()), 100 + kRadius10 + 5, 1e-9);
    EXPECT_EQ(Length(zoe.physic().position_dt()), 0.0);
    // It stays in this status until its player's first report, even if it lands before that.
    EXPECT_EQ(zoe.status_enum(), proto::STATUS_LOADING);
    EXPECT_EQ(zoe.color().x(), 1.0);
    // The boost starts ready for use, with the durations from SmallWorld's player parameters.
    EXPECT_EQ(zoe.special_effect_boost().special_state_enum(), proto::SPECIAL_STATE_WAIT);
    EXPECT_EQ(zoe.special_effect_boost().effect_duration(), 1.0);
    EXPECT_EQ(zoe.special_effect_boost().cooldown_duration(), 2.0);
    EXPECT_EQ(Logged("join: "), std::vector<std::string>{"join: zoe from a"});
}

struct NameCase {
    const char* name;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
    std::string character;
    proto::Vector3 color;
    grpc::StatusCode code;
    // Left empty, the message is not compared and the code alone decides.
    std::string message = {};
};

// GameWorldTest is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class CharacterNameTest : public GameWorldTest, public testing::WithParamInterface<NameCase> {};

TEST_P(CharacterNameTest, CreatesOrRefuses) {
    const NameCase& c = GetParam();
    proto::CreateCharacterRequest request = MakeCreateRequest(c.character);
    *request.mutable_color() = c.color;
    // Calls the world directly, as Join would fail the test on a refusal.
    const grpc::Status status = world_->CreateCharacter(request, "a", 0);
    EXPECT_EQ(status.error_code(), c.code) << status.error_message();
    if (!c.message.empty()) {
        EXPECT_EQ(status.error_message(), c.message);
    }
    // A refused request must leave no character behind.
    EXPECT_EQ(world_->CharacterCount(), c.code == grpc::StatusCode::OK ? 1u : 0u);
}

const proto::Vector3 kRed = MakeVector3(1, 0, 0);
// The length limit counts bytes: SmallWorld allows 16, so 16 pass and 17 do not. Some literals are
// split in two because a hex escape takes in as many hex digits as follow it, and the letters
// "fed" or "e" would become part of the escape. Malformed names and colours give INVALID_ARGUMENT,
// while a name that an element holds gives ALREADY_EXISTS.
INSTANTIATE_TEST_SUITE_P(
    Names, CharacterNameTest,
    testing::Values(
        NameCase{"Empty", "", kRed, grpc::StatusCode::INVALID_ARGUMENT},
        NameCase{"SixteenBytes", std::string(16, 'x'), kRed, grpc::StatusCode::OK},
        NameCase{"SeventeenBytes", std::string(17, 'x'), kRed, grpc::StatusCode::INVALID_ARGUMENT},
        NameCase{"Accented", "Zo\xc3\xab", kRed, grpc::StatusCode::OK},
        NameCase{"NewLine", "zoe\nleave: x", kRed, grpc::StatusCode::INVALID_ARGUMENT},
        NameCase{"Delete", "zoe\x7f", kRed, grpc::StatusCode::INVALID_ARGUMENT},
        NameCase{"OtherScriptsSpacesAndPunctuation", "Ἀθηνᾶ 2.", kRed, grpc::StatusCode::OK},
        NameCase{"CombiningMark", "Zoe\xcc\x81", kRed, grpc::StatusCode::OK},
        NameCase{"C1Control", "zoe\xc2\x9b", kRed, grpc::StatusCode::INVALID_ARGUMENT,
                 "character names may not contain control characters"},
        NameCase{"RightToLeftOverride",
                 "abc\xe2\x80\xae"
                 "fed",
                 kRed, grpc::StatusCode::INVALID_ARGUMENT,
                 "character names may not contain invisible or direction-changing "
                 "characters"},
        NameCase{"ZeroWidthTwin",
                 "zo\xe2\x80\x8b"
                 "e",
                 kRed, grpc::StatusCode::INVALID_ARGUMENT,
                 "character names may not contain invisible or direction-changing "
                 "characters"},
        NameCase{"PrivateUse", "\xee\x80\x80zoe", kRed, grpc::StatusCode::INVALID_ARGUMENT,
                 "character names may contain only letters, marks, digits, "
                 "punctuation and spaces"},
        NameCase{"Symbol", "zoe$", kRed, grpc::StatusCode::INVALID_ARGUMENT,
                 "character names may contain only letters, marks, digits, "
                 "punctuation and spaces"},
        NameCase{"LeadingSpace", " zoe", kRed, grpc::StatusCode::INVALID_ARGUMENT,
                 "character names may not start or end with a space"},
        NameCase{"TrailingNoBreakSpace", "zoe\xc2\xa0", kRed, grpc::StatusCode::INVALID_ARGUMENT,
                 "character names may not start or end with a space"},
        NameCase{"NotUtf8", "zo\xff", kRed, grpc::StatusCode::INVALID_ARGUMENT,
                 "character names must be UTF-8 text"},
        NameCase{"GroundName", "earth", kRed, grpc::StatusCode::ALREADY_EXISTS},
        NameCase{"FoodName", "berry-0", kRed, grpc::StatusCode::ALREADY_EXISTS},
        NameCase{"ColourAboveOne", "zoe", MakeVector3(1.5, 0, 0),
                 grpc::StatusCode::INVALID_ARGUMENT},
        NameCase{"ColourNotANumber", "zoe", MakeVector3(0, std::nan(""), 0),
                 grpc::StatusCode::INVALID_ARGUMENT}),
    test::CaseName());

TEST_F(GameWorldTest, NameOfALivingCharacterIsTakenUntilItDies) {
    MakeWithRules([](proto::PlayerParameter& p) { p.set_living_cost(1); });
    Join("zoe", 0, "a");
    EXPECT_EQ(world_->CreateCharacter(MakeCreateRequest("zoe"), "b", 1).error_code(),
              grpc::StatusCode::ALREADY_EXISTS);
    world_->Step(9);  // 10 - 9 * 1 = 1: starved
    EXPECT_EQ(Character("zoe").status_enum(), proto::STATUS_DEAD);
    // The dead character would linger until 12, but its name is free at once, and for another
    // owner too.
    EXPECT_TRUE(world_->CreateCharacter(MakeCreateRequest("zoe"), "b", 9.5).ok());
    const proto::Character again = Character("zoe");
    EXPECT_EQ(again.physic().mass(), 10.0);
    EXPECT_EQ(again.status_enum(), proto::STATUS_LOADING);
    EXPECT_NEAR(Length(again.physic().position()), 100 + kRadius10 + 5, 1e-9);
    // One line for each of the two characters created; the refused attempt at 1 adds none.
    EXPECT_EQ(Logged("join: zoe").size(), 2u);
}

TEST_F(GameWorldTest, FullWorldRefusesNewCharacters) {
    for (const char* name : {"a", "b", "c", "d"}) {
        Join(name);
    }
    // The name is new, so the refusal comes from the count: four characters are in, and
    // max_characters is 4.
    EXPECT_EQ(world_->CreateCharacter(MakeCreateRequest("e"), "a", 0).error_code(),
              grpc::StatusCode::RESOURCE_EXHAUSTED);
}

TEST_F(GameWorldTest, OneConnectionHoldsOnlyItsShareOfTheWorld) {
    WorldFile file = test::SmallWorld();
    // Half of the world's 4, so that the connection reaches its limit while the world still has
    // room.
    file.mutable_rules()->set_max_characters_per_connection(2);
    Make(std::move(file));
    Join("a1", 0, "greedy");
    Join("a2", 0, "greedy");
    const grpc::Status third = world_->CreateCharacter(MakeCreateRequest("a3"), "greedy", 0);
    EXPECT_EQ(third.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
    EXPECT_EQ(third.error_message(), "this connection has 2 characters already");
    // The next player still gets in.
    Join("b1", 0, "next");
}

TEST_F(GameWorldTest, EatenFoodGrowsTheEaterAtEatSpeed) {
    Join("zoe");
    // A second after joining, max_speed 1000 lets the report reach a berry on any side of the
    // earth: the farthest is about 106.1 + 101.9 = 208 units away.
    world_->Step(1);
    ASSERT_TRUE(Bite("zoe", "berry-0", 1).ok());
    // The food goes with the report itself, before the next Step.
    EXPECT_FALSE(world_->FindElement("berry-0").has_value());
    EXPECT_EQ(world_->GetStatistics().elements_eaten, 1u);
    EXPECT_EQ(Mass("zoe"), 10.0);  // growth comes with time
    world_->Step(1.25);
    EXPECT_DOUBLE_EQ(Mass("zoe"), 10.5);  // eat_speed 2 for 0.25 s
    world_->Step(1.5);
    EXPECT_DOUBLE_EQ(Mass("zoe"), 11.0);
    // Another 1.5 s at eat_speed 2 would give 3 more, but the berry's mass is used up by 1.5.
    world_->Step(3);
    EXPECT_DOUBLE_EQ(Mass("zoe"), 11.0);  // the berry's mass 1, no more
    EXPECT_NEAR(Character("zoe").physic().radius(), kRadius11, 1e-12);
}

TEST_F(GameWorldTest, OneBiteGivesAtMostMaxUpgradeGrow) {
    Join("zoe");
    world_->Step(1);
    ASSERT_TRUE(Bite("zoe", "crystal-0", 1).ok());
    world_->Step(2);
    // The first second of eating gives 2, and the next another 2.
    EXPECT_DOUBLE_EQ(Mass("zoe"), 12.0);
    world_->Step(3);
    EXPECT_DOUBLE_EQ(Mass("zoe"), 14.0);
    // The bite's 5 is used up after 2.5 s, at 3.5, so this step goes past the end of the growth.
    world_->Step(5);
    EXPECT_DOUBLE_EQ(Mass("zoe"), 15.0);  // the crystal's 8 is bounded by 5
    EXPECT_NEAR(Character("zoe").physic().radius(), kRadius15, 1e-12);
}

TEST_F(GameWorldTest, LivingCostStarvesACharacterAtMassOne) {
    MakeWithRules([](proto::PlayerParameter& p) { p.set_living_cost(1); });
    Join("zoe");
    // 10 - 8.5 * 1 = 1.5, still above the mass of 1 at which a character starves.
    world_->Step(8.5);
    EXPECT_DOUBLE_EQ(Mass("zoe"), 1.5);
    EXPECT_EQ(Character("zoe").status_enum(), proto::STATUS_LOADING);
    // Within the 10 s a character may stay silent, so hunger ends it and not the timeout.
    world_->Step(9);
    const proto::Character dead = Character("zoe");
    EXPECT_EQ(dead.physic().mass(), 1.0);
    EXPECT_EQ(dead.status_enum(), proto::STATUS_DEAD);
    EXPECT_EQ(Logged("death: "), std::vector<std::string>{"death: zoe (starved)"});
    // It died at 9 and end_linger is 3, so it is removed at 12 and still there just before.
    world_->Step(11.9);
    EXPECT_TRUE(world_->FindCharacter("zoe").has_value());  // seen dead for end_linger
    world_->Step(12);
    EXPECT_FALSE(world_->FindCharacter("zoe").has_value());
    EXPECT_EQ(world_->GetStatistics().deaths, 1u);
    // At 12 it has been silent for longer than the timeout, yet a dead character is not logged as
    // leaving.
    EXPECT_TRUE(Logged("leave: ").empty());
}

TEST_F(GameWorldTest, LivingCostIsTakenEverySecond) {
    MakeWithRules([](proto::PlayerParameter& p) { p.set_living_cost(0.1); });
    Join("zoe");
    // The cost follows the time a step covers, not the number of steps: 4 s take 0.4 in one go,
    // and the next second takes 0.1.
    world_->Step(4);
    EXPECT_DOUBLE_EQ(Mass("zoe"), 9.6);
    world_->Step(5);
    EXPECT_DOUBLE_EQ(Mass("zoe"), 9.5);
}

TEST_F(GameWorldTest, ReachingVictorySizeWins) {
    MakeWithRules([](proto::PlayerParameter& p) { p.set_victory_size(14); });
    Join("zoe");
    world_->Step(1);
    ASSERT_TRUE(Bite("zoe", "crystal-0", 1).ok());
    // 1.5 s of eating at 2 per second gives 3, one short of the victory size.
    world_->Step(2.5);
    EXPECT_DOUBLE_EQ(Mass("zoe"), 13.0);
    EXPECT_TRUE(Logged("victory: ").empty());
    // Reaches 10 + 2 * 2 = 14 exactly, which is enough to win. The bite has 1 left to give, and
    // the winner does not get it.
    world_->Step(3);
    EXPECT_DOUBLE_EQ(Mass("zoe"), 14.0);
    EXPECT_EQ(Logged("victory: "), std::vector<std::string>{"victory: zoe (mass 14)"});
    EXPECT_EQ(world_->GetStatistics().victories, 1u);
    // The winner stays as it is, and its name is free for the next round.
    world_->Step(4);
    EXPECT_DOUBLE_EQ(Mass("zoe"), 14.0);
    EXPECT_TRUE(world_->CreateCharacter(MakeCreateRequest("zoe"), "a", 4).ok());
    // The name now belongs to a new character with the start mass, not to the winner.
    EXPECT_EQ(Mass("zoe"), 10.0);
}

TEST_F(GameWorldTest, CharacterWithoutReportsLeavesAfterTheTimeout) {
    Join("quiet");
    Join("talker");
    world_->Step(5);
    // Reports the place it is already in, so the report does nothing but end its silence.
    ASSERT_TRUE(
        world_->Report(MakeReport("talker", Character("talker").physic().position()), "a", 5).ok());
    // Exactly 10 s of silence is still allowed; the character leaves at the first step beyond
    // that. For one that has not reported, the time counts from its joining.
    world_->Step(10);
    EXPECT_TRUE(world_->FindCharacter("quiet").has_value());
    world_->Step(10.5);
    EXPECT_FALSE(world_->FindCharacter("quiet").has_value());
    EXPECT_EQ(Logged("leave: "), std::vector<std::string>{"leave: quiet (no report for 10.5 s)"});
    // The talker reported at 5, so its own limit falls at 15.
    world_->Step(15);
    EXPECT_TRUE(world_->FindCharacter("talker").has_value());
    world_->Step(15.5);
    EXPECT_FALSE(world_->FindCharacter("talker").has_value());
    EXPECT_EQ(world_->GetStatistics().leaves, 2u);
}

TEST_F(GameWorldTest, EatenFoodComesBackOnTheSurfaceAfterTheRespawnDelay) {
    Join("zoe");
    world_->Step(1);
    ASSERT_TRUE(Bite("zoe", "berry-0", 1).ok());
    // Eaten at 1 with a respawn delay of 5, the berry is due at 6.
    world_->Step(5.9);
    EXPECT_FALSE(world_->FindElement("berry-0").has_value());
    EXPECT_EQ(WholeWorld().elements_size(), 2);  // the crystal and the earth
    world_->Step(6);
    // On the surface: earth radius 100 plus its own radius 0.5 (max_height 0).
    EXPECT_NEAR(Length(ElementPosition("berry-0")), 100.5, 1e-9);
    // And edible again.
    ASSERT_TRUE(Bite("zoe", "berry-0", 7).ok());
    EXPECT_EQ(world_->GetStatistics().elements_eaten, 2u);
}

TEST_F(GameWorldTest, CharactersEatOthersNotHeavierThanThemselves) {
    // Three owners, since a report must come from the connection that holds the character.
    Join("ann");
    Join("bob", 0, "b");
    Join("cid", 0, "c");
    world_->Step(1);
    ASSERT_TRUE(Bite("cid", "berry-0", 1, "c").ok());
    // The berry's 1 takes half a second to eat, so by now Cid has the whole of it.
    world_->Step(2);
    EXPECT_DOUBLE_EQ(Mass("cid"), 11.0);
    // Ann (10) cannot eat the heavier Cid (11), but eats Bob (10).
    ASSERT_TRUE(Bite("ann", "cid", 2).ok());
    // The bite was accepted as a report but had no effect.
    EXPECT_NE(Character("cid").status_enum(), proto::STATUS_DEAD);
    // Equal masses are enough: Ann and Bob both weigh 10.
    ASSERT_TRUE(Bite("ann", "bob", 2.5).ok());
    const proto::Character bob = Character("bob");
    EXPECT_EQ(bob.status_enum(), proto::STATUS_DEAD);
    // Being eaten sets the mass to 1, the same as starving does.
    EXPECT_EQ(bob.physic().mass(), 1.0);
    EXPECT_EQ(Logged("death: "), std::vector<std::string>{"death: bob (eaten by ann)"});
    // The dead are not eaten again.
    ASSERT_TRUE(Bite("cid", "bob", 3, "c").ok());
    // Counts Bob once: neither Ann's bite on Cid nor Cid's bite on the dead Bob is added.
    EXPECT_EQ(world_->GetStatistics().characters_eaten, 1u);
    // Bob's 10 is bounded by the bite of 5.
    world_->Step(5.5);
    EXPECT_DOUBLE_EQ(Mass("ann"), 15.0);
}

TEST_F(GameWorldTest, BoostCostsThePenaltyThenCoolsDown) {
    Join("zoe");
    const proto::Vector3 position = Character("zoe").physic().position();
    // Asks for the boost through the reported state, without moving the character.
    auto boost = [&](double now) {
        proto::ReportInGameRequest report = MakeReport("zoe", position);
        report.mutable_special_effect_boost()->set_special_state_enum(proto::SPECIAL_STATE_ACTIVE);
        ASSERT_TRUE(world_->Report(report, "a", now).ok());
    };
    auto state = [&] { return Character("zoe").special_effect_boost(); };
    world_->Step(1);
    boost(1);
    EXPECT_EQ(state().special_state_enum(), proto::SPECIAL_STATE_ACTIVE);
    // The counter holds the seconds left in the current state: 1 of boost here, then 2 of
    // cooldown.
    EXPECT_EQ(state().counter(), 1.0);
    // The penalty 0.5 is taken as soon as the report is accepted.
    EXPECT_EQ(Mass("zoe"), 9.5);
    world_->Step(1.5);
    EXPECT_EQ(state().special_state_enum(), proto::SPECIAL_STATE_ACTIVE);
    EXPECT_DOUBLE_EQ(state().counter(), 0.5);
    // The boost ran from 1 to 2, and the cooldown runs from 2 to 4.
    world_->Step(2);
    EXPECT_EQ(state().special_state_enum(), proto::SPECIAL_STATE_COOLDOWN);
    EXPECT_EQ(state().counter(), 2.0);
    boost(2.5);  // no boost and no cost while cooling down
    EXPECT_EQ(state().special_state_enum(), proto::SPECIAL_STATE_COOLDOWN);
    EXPECT_EQ(Mass("zoe"), 9.5);
    world_->Step(4);
    EXPECT_EQ(state().special_state_enum(), proto::SPECIAL_STATE_WAIT);
    boost(4);
    EXPECT_EQ(state().special_state_enum(), proto::SPECIAL_STATE_ACTIVE);
    // A second boost costs the penalty again: 9.5 - 0.5.
    EXPECT_EQ(Mass("zoe"), 9.0);
}

TEST_F(GameWorldTest, BoostIsKnownByItsSpeedOnTheGround) {
    Join("zoe");
    const proto::Vector3 position = Character("zoe").physic().position();
    // The cross product is at right angles to the position, so this direction runs along the
    // ground.
    const proto::Vector3 along = Normalize(Cross(position, MakeVector3(0, 0, 1)));
    // These reports do not ask for a boost; the world has to tell it from the speed and the
    // status.
    auto report = [&](double speed, proto::StatusEnum status, double now) {
        proto::ReportInGameRequest r = MakeReport("zoe", position, along * speed);
        r.set_status_enum(status);
        EXPECT_TRUE(world_->Report(r, "a", now).ok());
        return Character("zoe").special_effect_boost().special_state_enum();
    };
    // 95 % of boost_speed 14 is 13.3; walking speed is 8.
    EXPECT_EQ(report(13.2, proto::STATUS_ON_GROUND, 1), proto::SPECIAL_STATE_WAIT);
    // Fast enough, but a character in the air is not taken to be boosting.
    EXPECT_EQ(report(14, proto::STATUS_JUMPING, 1.1), proto::SPECIAL_STATE_WAIT);
    // Just above 13.3 and on the ground, so the boost starts and costs its 0.5.
    EXPECT_EQ(report(13.35, proto::STATUS_ON_GROUND, 1.2), proto::SPECIAL_STATE_ACTIVE);
    EXPECT_EQ(Mass("zoe"), 9.5);
}

TEST_F(GameWorldTest, ServerMovesCharactersUnderGravityUntilTheyLand) {
    Make(test::PlayWorld());
    Join("zoe");
    const proto::Vector3 start = Character("zoe").physic().position();
    // Sixty steps of 0.05 s make 3 s. Falling 5 units from rest, at 6 to 10 units/s², takes
    // between 1 and 1.4 s, so the character has landed well before the end.
    for (int i = 1; i <= 60; ++i) {
        world_->Step(0.05 * i);
    }
    const proto::Character landed = Character("zoe");
    // Radius 20 earth, start mass 10: resting on the surface, straight below the start.
    EXPECT_NEAR(Length(landed.physic().position()), 20 + kRadius10, 1e-9);
    // The dot product of two unit vectors is 1 when they point the same way, so the fall did not
    // drift sideways.
    EXPECT_NEAR(Dot(Normalize(landed.physic().position()), Normalize(start)), 1.0, 1e-12);
    EXPECT_NEAR(Dot(landed.normal(), Normalize(start)), 1.0, 1e-12);
    // Landing alone does not end the loading; the player has yet to report.
    EXPECT_EQ(landed.status_enum(), proto::STATUS_LOADING);
    ASSERT_TRUE(world_->Report(MakeReport("zoe", landed.physic().position()), "a", 3).ok());
    world_->Step(3.05);
    // The report said jumping, but the step finds the character resting on the earth and sets the
    // status itself.
    EXPECT_EQ(Character("zoe").status_enum(), proto::STATUS_ON_GROUND);
}

TEST_F(GameWorldTest, SnapshotListsFoodBeforeGroundThenCharacters) {
    Join("zoe");
    // Joins second but comes first in the snapshot, which shows that characters are ordered by
    // name.
    Join("amy");
    world_->Step(2.5);
    const proto::UpdateResponse snapshot = WholeWorld();
    EXPECT_EQ(snapshot.time(), 2.5);
    ASSERT_EQ(snapshot.elements_size(), 3);
    EXPECT_EQ(snapshot.elements(0).name(), "berry-0");
    EXPECT_EQ(snapshot.elements(1).name(), "crystal-0");
    EXPECT_EQ(snapshot.elements(2).name(), "earth");
    // Radius 0.5 * cbrt(mass), for the masses 1 and 8.
    EXPECT_EQ(snapshot.elements(0).physic().radius(), 0.5);
    EXPECT_EQ(snapshot.elements(1).physic().radius(), 1.0);
    ASSERT_EQ(snapshot.characters_size(), 2);
    EXPECT_EQ(snapshot.characters(0).name(), "amy");
    EXPECT_EQ(snapshot.characters(1).name(), "zoe");
}

TEST_F(GameWorldTest, ReportsWithoutACharacterOfTheirOwnChangeNothing) {
    Join("zoe", 0, "a");
    const proto::Character before = Character("zoe");
    // The reports are placed on the berry and name it as their hit, so one that counted would be
    // able to eat it.
    const proto::Vector3 food = ElementPosition("berry-0");
    // A report without a name is accepted with OK but moves and eats nothing.
    EXPECT_TRUE(world_->Report(MakeReport("", food, {}, "berry-0"), "a", 1).ok());
    EXPECT_EQ(world_->Report(MakeReport("nobody", food, {}, "berry-0"), "a", 1).error_code(),
              grpc::StatusCode::NOT_FOUND);
    EXPECT_EQ(world_->Report(MakeReport("zoe", food, {}, "berry-0"), "b", 1).error_code(),
              grpc::StatusCode::PERMISSION_DENIED);
    // Comparing the serialized bytes covers all the fields of the character at once.
    EXPECT_EQ(Character("zoe").SerializeAsString(), before.SerializeAsString());
    EXPECT_TRUE(world_->FindElement("berry-0").has_value());
    // Neither the nameless report nor the two refused ones are counted.
    EXPECT_EQ(world_->GetStatistics().reports, 0u);
}

}  // namespace
}  // namespace velorin::server
