#include "client/overlay/leaders.h"

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace velorin::overlay {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

proto::Character Weighing(const std::string& name, double mass,
                          proto::StatusEnum status = proto::STATUS_ON_GROUND) {
    proto::Character character;
    character.set_name(name);
    character.mutable_physic()->set_mass(mass);
    character.set_status_enum(status);
    return character;
}

std::vector<std::string> Names(const Leaders& leaders) {
    std::vector<std::string> names;
    for (const proto::Character* character : leaders.heaviest) names.push_back(character->name());
    return names;
}

// Heaviest first; equal masses by name; the dead left out of the rows and of
// the ranking; any other status (in the air, loading, unknown) is alive.
TEST(LeadersTest, TheHeaviestLivingComeFirstAndTiesGoByName) {
    const std::vector<proto::Character> characters{Weighing("Cy", 5.0),
                                                   Weighing("Bo", 7.0, proto::STATUS_JUMPING),
                                                   Weighing("Ghost", 99.0, proto::STATUS_DEAD),
                                                   Weighing("Al", 5.0, proto::STATUS_LOADING),
                                                   Weighing("Me", 3.0, proto::STATUS_UNKNOWN),
                                                   Weighing("Di", 9.0)};
    const Leaders leaders = RankLeaders(characters, "Me", 10);
    EXPECT_THAT(Names(leaders), ElementsAre("Di", "Bo", "Al", "Cy", "Me"));
    EXPECT_EQ(leaders.player_rank, 5);
    // The rows point into the list given.
    EXPECT_EQ(leaders.heaviest.front(), &characters[5]);
}

struct RankCase {
    std::string name;
    std::string player;
    int rank;
    friend void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }
};

class PlayerRankTest : public testing::TestWithParam<RankCase> {};

// Twelve living characters weighing 12 (A) down to 1 (L), and a dead heavy one.
TEST_P(PlayerRankTest, OnlyTheCountAskedForIsListedButThePlayerIsRankedAmongAll) {
    std::vector<proto::Character> characters;
    for (int i = 0; i < 12; ++i) {
        characters.push_back(Weighing(std::string(1, static_cast<char>('A' + i)), 12.0 - i));
    }
    characters.push_back(Weighing("Dead", 50.0, proto::STATUS_DEAD));
    const Leaders leaders = RankLeaders(characters, GetParam().player, 10);
    EXPECT_THAT(Names(leaders), ElementsAre("A", "B", "C", "D", "E", "F", "G", "H", "I", "J"));
    EXPECT_EQ(leaders.player_rank, GetParam().rank);
}

INSTANTIATE_TEST_SUITE_P(Players, PlayerRankTest,
                         testing::Values(RankCase{"First", "A", 1}, RankCase{"Tenth", "J", 10},
                                         RankCase{"Eleventh", "K", 11}, RankCase{"Last", "L", 12},
                                         RankCase{"Dead", "Dead", 0}, RankCase{"Absent", "Zed", 0}),
                         test::CaseName());

// A mass that is not a number (a broken server) ranks below every number
// instead of breaking the order.
TEST(LeadersTest, AMassThatIsNoNumberRanksLast) {
    const std::vector<proto::Character> characters{
        Weighing("Odd", std::numeric_limits<double>::quiet_NaN()), Weighing("Me", 1.5),
        Weighing("Big", 20.0)};
    const Leaders leaders = RankLeaders(characters, "Odd", 10);
    EXPECT_THAT(Names(leaders), ElementsAre("Big", "Me", "Odd"));
    EXPECT_EQ(leaders.player_rank, 3);
}

TEST(LeadersTest, NobodyAliveListsNobody) {
    const Leaders leaders = RankLeaders({Weighing("Gone", 4.0, proto::STATUS_DEAD)}, "Gone", 10);
    EXPECT_THAT(leaders.heaviest, IsEmpty());
    EXPECT_EQ(leaders.player_rank, 0);
}

}  // namespace
}  // namespace velorin::overlay
