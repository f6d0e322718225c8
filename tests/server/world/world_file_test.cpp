/*
 * Checks how a server world file is loaded and refused. Two tests load the game's own JSON assets
 * and hold their values to limits and to each other; a third gives LoadWorldFile bad paths and bad
 * text and expects errors that carry the path. The parameterised test skips the disk: each
 * BrokenWorld case changes a fresh SmallWorld and expects one exact message from CheckWorldFile.
 * Those messages quote field paths, bounds and values, so a change to the checker's wording or
 * limits has to be made here too.
 */
#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/file.h"
#include "server/world/world_file.h"
#include "tests/server/server_test_util.h"
#include "tests/support/case_name.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_dir.h"

namespace velorin::server {
namespace {

using test::ErrorOf;

TEST(WorldFileTest, TheGameWorldLoads) {
    const WorldFile file = LoadWorldFile(vessa::file::FindFile("asset/json/server_world.json"));
    const auto& elements = file.world().elements();
    EXPECT_TRUE(std::any_of(elements.begin(), elements.end(),
                            [](const proto::Element& e) { return e.name() == "earth"; }));
    EXPECT_GT(file.world().player_parameter().color_parameters_size(), 0);
    EXPECT_GT(file.food().kinds_size(), 0);
    // Every stream must be able to get 20 snapshots a second.
    EXPECT_GE(file.rules().tick_rate(), 20.0);
    // Reports may claim what a boost gives (boost_speed, and the fall from the
    // highest hill after a boosted jump, 19.8), not much more.
    const double boost = file.world().player_parameter().boost_speed();
    EXPECT_GE(file.rules().max_speed(), 19.8);
    // Together with the bound above, this can pass only if boost_speed is at least 13.2, since 1.5
    // * 13.2 = 19.8. A boost_speed of 14 would leave max_speed the range from 19.8 to 21.
    EXPECT_LE(file.rules().max_speed(), 1.5 * boost);
}

// The crowded world measures what food costs each player; it must stay the
// game's world in everything else.
TEST(WorldFileTest, TheTenTimesFoodWorldIsTheGameWorldWithTenTimesItsFood) {
    const WorldFile game = LoadWorldFile(vessa::file::FindFile("asset/json/server_world.json"));
    WorldFile crowded =
        LoadWorldFile(vessa::file::FindFile("asset/json/server_world_ten_times_food.json"));
    // An ASSERT, because the loop uses the game's indices on both lists and a shorter crowded list
    // would be read past its end.
    ASSERT_EQ(crowded.food().kinds_size(), game.food().kinds_size());
    for (int i = 0; i < game.food().kinds_size(); ++i) {
        EXPECT_EQ(crowded.food().kinds(i).count(), 10 * game.food().kinds(i).count()) << i;
        // Undoes the one difference allowed: a kind counted 40 in the game has 400 here and goes
        // back to 40. This happens even after a wrong count, so the comparison at the end speaks
        // only of other fields.
        crowded.mutable_food()->mutable_kinds(i)->set_count(game.food().kinds(i).count());
    }
    // Comparing serialised bytes covers the order of kinds and elements and each field that is
    // set, without listing them here.
    EXPECT_EQ(crowded.SerializeAsString(), game.SerializeAsString());
}

TEST(WorldFileTest, FileErrorsNameTheFile) {
    test::TempDir dir;
    EXPECT_EQ(ErrorOf([&] { LoadWorldFile(dir.Path() / "missing.json"); }),
              "Couldn't open world file: " + (dir.Path() / "missing.json").string());
    // Valid JSON whose only fault is a misspelt field. If unknown names were skipped, the world
    // would be empty and the error would be the one about the missing earth instead.
    const auto unknown = dir.WriteFile("unknown.json", R"({"wrold": {}})");
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text. What follows it is left open.
    EXPECT_EQ(ErrorOf([&] {
                  LoadWorldFile(unknown);
              }).rfind(unknown.string() + ": Couldn't parse json", 0),
              0u);
    // On Linux, opening a directory for reading can succeed, so a failed open is not enough to
    // catch this case; the message also tells it apart from a missing path.
    const auto directory = dir.Path() / "world.json";
    std::filesystem::create_directory(directory);
    EXPECT_EQ(ErrorOf([&] { LoadWorldFile(directory); }),
              "Couldn't open world file: " + directory.string() + " (a directory)");
    // An empty object parses, so this file gets as far as the content rules, and the path is put
    // in front of their message.
    const auto empty = dir.WriteFile("empty.json", "{}");
    EXPECT_EQ(
        ErrorOf([&] { LoadWorldFile(empty); }),
        empty.string() + ": world file: world.elements need a ground element named \"earth\"");
}

struct BrokenWorld {
    const char* name;
    friend void PrintTo(const BrokenWorld& c, std::ostream* os) { *os << c.name; }
    std::function<void(WorldFile&)> change;
    std::string error;
};

class BrokenWorldTest : public testing::TestWithParam<BrokenWorld> {};

// SmallWorld is built anew for each case, so no change reaches the next one. The whole message is
// compared, so the expected rule must be the one reported even where a change breaks a second
// rule.
TEST_P(BrokenWorldTest, IsRefusedNamingTheField) {
    WorldFile file = test::SmallWorld();
    GetParam().change(file);
    EXPECT_EQ(ErrorOf([&] { CheckWorldFile(file); }), "world file: " + GetParam().error);
}

proto::PlayerParameter& Player(WorldFile& f) {
    return *f.mutable_world()->mutable_player_parameter();
}

// A tick rate of 1e-12 is above 0, yet its period of 1e12 seconds is 1e21 nanoseconds, more than a
// 64-bit count holds; the lower limit of 1 keeps it out. GoogleTest needs the case names to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Fields, BrokenWorldTest,
    testing::Values(
        BrokenWorld{"NoEarth",
                    [](WorldFile& f) { f.mutable_world()->mutable_elements(0)->set_name("moon"); },
                    "world.elements need a ground element named \"earth\""},
        BrokenWorld{
            "TwoEarths",
            [](WorldFile& f) { *f.mutable_world()->add_elements() = f.world().elements(0); },
            "world.elements[1].name \"earth\" is used twice"},
        BrokenWorld{"EdibleWorldElement",
                    [](WorldFile& f) {
                        f.mutable_world()->mutable_elements(0)->set_type_enum(proto::TYPE_GREEN);
                    },
                    "world.elements[0].type_enum must be TYPE_GROUND (food comes from food.kinds)"},
        BrokenWorld{"FlatEarth",
                    [](WorldFile& f) {
                        f.mutable_world()->mutable_elements(0)->mutable_physic()->set_radius(0);
                    },
                    "world.elements[0].physic.radius must be above 0 and at most 1000000, not 0"},
        BrokenWorld{"Characters",
                    [](WorldFile& f) { f.mutable_world()->add_characters()->set_name("npc"); },
                    "world.characters must be empty: characters come from players"},
        BrokenWorld{
            "StartMassOne", [](WorldFile& f) { Player(f).set_start_mass(1); },
            "world.player_parameter.start_mass must be above 1 and at most 1000000000, not 1"},
        BrokenWorld{
            "VictoryBelowStart", [](WorldFile& f) { Player(f).set_victory_size(10); },
            "world.player_parameter.victory_size must be above 10 and at most 1000000000, not 10"},
        BrokenWorld{"NegativeLivingCost", [](WorldFile& f) { Player(f).set_living_cost(-1); },
                    "world.player_parameter.living_cost must be from 0 to 1000000000, not -1"},
        BrokenWorld{
            "EatSpeedNotANumber", [](WorldFile& f) { Player(f).set_eat_speed(std::nan("")); },
            "world.player_parameter.eat_speed must be above 0 and at most 1000000000, not nan"},
        BrokenWorld{"NoColours", [](WorldFile& f) { Player(f).clear_color_parameters(); },
                    "world.player_parameter.color_parameters must offer at least one colour"},
        BrokenWorld{
            "ColourAboveOne",
            [](WorldFile& f) { Player(f).mutable_color_parameters(0)->mutable_color()->set_y(2); },
            "world.player_parameter.color_parameters[0].color components must be "
            "between 0 and 1, not 2"},
        BrokenWorld{"GroundFood",
                    [](WorldFile& f) {
                        f.mutable_food()->mutable_kinds(1)->set_type_enum(proto::TYPE_GROUND);
                    },
                    "food.kinds[1].type_enum must not be TYPE_GROUND"},
        BrokenWorld{"WeightlessFood",
                    [](WorldFile& f) { f.mutable_food()->mutable_kinds(0)->set_mass(0); },
                    "food.kinds[0].mass must be above 0 and at most 1000000000, not 0"},
        BrokenWorld{"NoTicks", [](WorldFile& f) { f.mutable_rules()->set_tick_rate(0); },
                    "rules.tick_rate must be from 1 to 1000, not 0"},
        BrokenWorld{"TooManyTicks", [](WorldFile& f) { f.mutable_rules()->set_tick_rate(5000); },
                    "rules.tick_rate must be from 1 to 1000, not 5000"},
        BrokenWorld{"NoStreams", [](WorldFile& f) { f.mutable_rules()->set_max_streams(0); },
                    "rules.max_streams must be from 1 to 10000, not 0"},
        BrokenWorld{"TickPeriodOverflows",
                    [](WorldFile& f) { f.mutable_rules()->set_tick_rate(1e-12); },
                    "rules.tick_rate must be from 1 to 1000, not 1e-12"},
        BrokenWorld{"FoodBeyondMemory",
                    [](WorldFile& f) { f.mutable_food()->mutable_kinds(0)->set_count(2000000000); },
                    "food.kinds[0].count must be from 0 to 10000, not 2000000000"},
        BrokenWorld{"FoodSumBeyondTheWorld",
                    [](WorldFile& f) {
                        // Each count alone is within the 10000 allowed for a kind. Only the
                        // running sum, 6000 and then 12000, is too large, so the error falls on
                        // the second kind.
                        f.mutable_food()->mutable_kinds(0)->set_count(6000);
                        f.mutable_food()->mutable_kinds(1)->set_count(6000);
                    },
                    "food.kinds[1].count brings the food to 12000 elements, more than the 10000 "
                    "a world may hold"},
        BrokenWorld{
            "GroundFarAway",
            [](WorldFile& f) {
                f.mutable_world()->mutable_elements(0)->mutable_physic()->mutable_position()->set_y(
                    1e300);
            },
            "world.elements[0].physic.position.y must be from -1000000 to 1000000, not 1e+300"},
        BrokenWorld{"GroundNameWithControlCharacters",
                    [](WorldFile& f) {
                        *f.mutable_world()->add_elements() = f.world().elements(0);
                        // The copy is element 1 because SmallWorld has a single element. Its new
                        // name also keeps it from being refused as a second earth, which leaves
                        // the line break as the fault.
                        f.mutable_world()->mutable_elements(1)->set_name("hill\nleave: zoe");
                    },
                    "world.elements[1].name must not contain control characters"},
        BrokenWorld{"GroundNamedLikeFood",
                    [](WorldFile& f) {
                        *f.mutable_world()->add_elements() = f.world().elements(0);
                        // Ground and food elements share one set of names, so a ground element may
                        // not take a name that a food element has.
                        f.mutable_world()->mutable_elements(1)->set_name("berry-0");
                    },
                    "world.elements[1].name \"berry-0\" is the name of a food element"},
        BrokenWorld{"FoodNameTooLong",
                    [](WorldFile& f) {
                        // One byte over the limit. It counts bytes, so a UTF-8 name with accented
                        // letters reaches it in fewer than 64 characters.
                        f.mutable_food()->mutable_kinds(0)->set_name(std::string(65, 'b'));
                    },
                    "food.kinds[0].name must be at most 64 bytes"},
        BrokenWorld{"NamesLongerThanAWorldHolds",
                    [](WorldFile& f) { f.mutable_rules()->set_max_name_length(100000); },
                    "rules.max_name_length must be from 1 to 64, not 100000"}),
    test::CaseName());

}  // namespace
}  // namespace velorin::server
