// Food a character can touch, on an earth of radius 100 at the origin with a
// hill of radius 14 sunk into it at (0, 92, 0); characters of radius 1.08,
// food of radius 0.5.
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "rules/vector_math.h"
#include "server/world/food_reach.h"
#include "server/world/game_world.h"
#include "server/world/tick_snapshot.h"
#include "tests/server/server_test_util.h"
#include "tests/support/case_name.h"

namespace velorin::server {
namespace {

proto::Element Ground(const std::string& name, double radius, const proto::Vector3& position) {
    proto::Element element;
    element.set_name(name);
    element.set_type_enum(proto::TYPE_GROUND);
    element.mutable_physic()->set_radius(radius);
    *element.mutable_physic()->mutable_position() = position;
    return element;
}

const std::vector<proto::Element>& EarthAndHill() {
    static const std::vector<proto::Element> ground = {Ground("earth", 100, MakeVector3(0, 0, 0)),
                                                       Ground("hill", 14, MakeVector3(0, 92, 0))};
    return ground;
}

struct ReachCase {
    const char* name;
    friend void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }
    proto::Vector3 food;
    double reach;
    bool touchable;
};

class FoodReachTest : public testing::TestWithParam<ReachCase> {};

TEST_P(FoodReachTest, FoodIsTouchableOnlyWhereACharacterFits) {
    proto::Physic food;
    food.set_radius(0.5);
    *food.mutable_position() = GetParam().food;
    EXPECT_EQ(CanTouchFood(food, EarthAndHill(), 1.08, GetParam().reach), GetParam().touchable);
}

INSTANTIATE_TEST_SUITE_P(
    Places, FoodReachTest,
    testing::Values(ReachCase{"OnOpenGround", MakeVector3(0, 0, 100.5), 0.25, true},
                    ReachCase{"OnTheHill", MakeVector3(0, 106.5, 0), 0.25, true},
                    ReachCase{"InsideTheHill", MakeVector3(0, 100.5, 0), 0.25, false},
                    ReachCase{"HalfInTheGround", MakeVector3(0, 0, 100.2), 0.25, false},
                    // On the earth, 14.6 from the hill's centre: no character
                    // fits between the two.
                    ReachCase{"InTheCreviceUnderTheHill",
                              MakeVector3(0, 99.7341847826087, 12.383149266178782), 0.25, false},
                    ReachCase{"AboveAStandingCharacter", MakeVector3(0, 0, 105), 0.25, false},
                    ReachCase{"WithinAJump", MakeVector3(0, 0, 105), 3.0, true}),
    test::CaseName());

// A world whose hills cover much of the earth: however the random places fall,
// every food element ends up somewhere a character can touch it.
TEST(FoodPlacementTest, EveryElementIsPlacedWhereACharacterCanTouchIt) {
    WorldFile file = test::SmallWorld();
    proto::WorldDatabase& world = *file.mutable_world();
    int hill = 0;
    for (const auto& [x, y, z] :
         {std::tuple{0, 92, 0}, {0, -90, 0}, {93, 0, 0}, {-91, 0, 0}, {0, 0, 95}, {0, 0, -95}}) {
        *world.add_elements() = Ground("hill-" + std::to_string(hill++), 18, MakeVector3(x, y, z));
    }
    file.mutable_food()->mutable_kinds(0)->set_count(2000);
    file.mutable_food()->set_max_height(1.5);
    const std::vector<proto::Element> ground(world.elements().begin(), world.elements().end());
    GameWorld game(file, 3);
    const proto::UpdateResponse all = [&] {
        TickSnapshot tick(1, game.GetTime(), game.GetRules().max_speed());
        game.FillTick(tick);
        tick.Finish();
        std::vector<grpc::Slice> slices;
        EXPECT_TRUE(tick.Assemble("nobody").Dump(&slices).ok());
        proto::UpdateResponse snapshot;
        EXPECT_TRUE(snapshot.ParseFromArray(slices[0].begin(), static_cast<int>(slices[0].size())));
        return snapshot;
    }();
    int food = 0;
    for (const proto::Element& element : all.elements()) {
        if (element.type_enum() == proto::TYPE_GROUND) continue;
        ++food;
        // SmallWorld: start mass 10, radius 0.5 * cbrt(10); no gravity, so
        // the reach is the contact tolerance (0).
        EXPECT_TRUE(CanTouchFood(element.physic(), ground, 1.077217345015942, 0.0))
            << element.name();
    }
    EXPECT_EQ(food, 2001);
}

}  // namespace
}  // namespace velorin::server
