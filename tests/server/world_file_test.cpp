/*
 * Holds the loading and checking of world files to exact results. The loading tests go through the
 * disk, with the game's asset or small files in a temporary directory, while the BrokenWorld cases
 * change a SmallWorld in memory and hand it to CheckWorldFile. The two paths meet in the message:
 * loading puts the file's path before the same "world file: " text that the checker gives by
 * itself.
 */
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/file.h"
#include "server/world_file.h"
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
}

TEST(WorldFileTest, FileErrorsNameTheFile) {
    test::TempDir dir;
    EXPECT_EQ(ErrorOf([&] { LoadWorldFile(dir.Path() / "missing.json"); }),
              "Couldn't open world file: " + (dir.Path() / "missing.json").string());
    // Well-formed JSON with an unknown field name. A parser that ignored such names would carry on
    // with an empty world and end in the message expected of empty.json below.
    const auto unknown = dir.WriteFile("unknown.json", R"({"wrold": {}})");
    // Only the start is compared: limited to position 0, rfind finds the text there or nowhere,
    // and any detail may follow.
    EXPECT_EQ(ErrorOf([&] {
                  LoadWorldFile(unknown);
              }).rfind(unknown.string() + ": Couldn't parse json", 0),
              0u);
    const auto empty = dir.WriteFile("empty.json", "{}");
    EXPECT_EQ(
        ErrorOf([&] { LoadWorldFile(empty); }),
        empty.string() + ": world file: world.elements need a ground element named \"earth\"");
}

// change edits a valid world in place. error leaves out the "world file: " prefix, which the test
// adds.
struct BrokenWorld {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // struct's raw bytes.
    friend void PrintTo(const BrokenWorld& c, std::ostream* os) { *os << c.name; }
    std::function<void(WorldFile&)> change;
    std::string error;
};

class BrokenWorldTest : public testing::TestWithParam<BrokenWorld> {};

// The checker is called directly, so no path stands before the message, and each case starts from
// its own SmallWorld.
TEST_P(BrokenWorldTest, IsRefusedNamingTheField) {
    WorldFile file = test::SmallWorld();
    GetParam().change(file);
    EXPECT_EQ(ErrorOf([&] { CheckWorldFile(file); }), "world file: " + GetParam().error);
}

// The mutable accessors create a missing submessage, and the reference points into f, so a case
// can set a field in one expression.
proto::PlayerParameter& Player(WorldFile& f) {
    return *f.mutable_world()->mutable_player_parameter();
}

// The values sit on or just past a bound where they can: start_mass must be above 1, so 1 itself
// is refused, while living_cost may be 0 and fails at -1. NaN makes every ordered comparison
// false, so eat_speed is refused only if the check asks whether the value is above 0, not whether
// it is 0 or less.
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
                        // The name stays "earth", but an edible earth is no ground element either,
                        // so the type has to be reported before the search for a ground element of
                        // that name.
                        f.mutable_world()->mutable_elements(0)->set_type_enum(proto::TYPE_GREEN);
                    },
                    "world.elements[0].type_enum must be TYPE_GROUND (food comes from food.kinds)"},
        BrokenWorld{"FlatEarth",
                    [](WorldFile& f) {
                        f.mutable_world()->mutable_elements(0)->mutable_physic()->set_radius(0);
                    },
                    "world.elements[0].physic.radius must be above 0, not 0"},
        BrokenWorld{"Characters",
                    [](WorldFile& f) { f.mutable_world()->add_characters()->set_name("npc"); },
                    "world.characters must be empty: characters come from players"},
        BrokenWorld{"StartMassOne", [](WorldFile& f) { Player(f).set_start_mass(1); },
                    "world.player_parameter.start_mass must be above 1, not 1"},
        BrokenWorld{"VictoryBelowStart", [](WorldFile& f) { Player(f).set_victory_size(10); },
                    "world.player_parameter.victory_size must be above 10, not 10"},
        BrokenWorld{"NegativeLivingCost", [](WorldFile& f) { Player(f).set_living_cost(-1); },
                    "world.player_parameter.living_cost must be at least 0, not -1"},
        BrokenWorld{"EatSpeedNotANumber",
                    [](WorldFile& f) { Player(f).set_eat_speed(std::nan("")); },
                    "world.player_parameter.eat_speed must be above 0, not nan"},
        BrokenWorld{"NoColours", [](WorldFile& f) { Player(f).clear_color_parameters(); },
                    "world.player_parameter.color_parameters must offer at least one colour"},
        BrokenWorld{
            "ColourAboveOne",
            [](WorldFile& f) { Player(f).mutable_color_parameters(0)->mutable_color()->set_y(2); },
            "world.player_parameter.color_parameters[0].color components must be "
            "between 0 and 1, not 2"},
        BrokenWorld{"GroundFood",
                    [](WorldFile& f) {
                        // Needs a SmallWorld with at least two food kinds, and shows that the
                        // check goes past the first.
                        f.mutable_food()->mutable_kinds(1)->set_type_enum(proto::TYPE_GROUND);
                    },
                    "food.kinds[1].type_enum must not be TYPE_GROUND"},
        BrokenWorld{"WeightlessFood",
                    [](WorldFile& f) { f.mutable_food()->mutable_kinds(0)->set_mass(0); },
                    "food.kinds[0].mass must be above 0, not 0"},
        BrokenWorld{"NoTicks", [](WorldFile& f) { f.mutable_rules()->set_tick_rate(0); },
                    "rules.tick_rate must be above 0, not 0"},
        BrokenWorld{"TooManyTicks", [](WorldFile& f) { f.mutable_rules()->set_tick_rate(5000); },
                    "rules.tick_rate must be at most 1000, not 5000"},
        BrokenWorld{"NoStreams", [](WorldFile& f) { f.mutable_rules()->set_max_streams(0); },
                    "rules.max_streams must be at least 1, not 0"}),
    test::CaseName());

}  // namespace
}  // namespace velorin::server
