// What a report may claim in each state of the game's own motion, on an earth
// of radius 100 pulling at 10 units/s² (SmallWorld with mass): walking 8,
// boost 14 (any report may boost), jump 7, motion_tolerance 0.1. Zoe lands at time 1 and reports
// again at time 1.1 unless a case says otherwise.
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "rules/vector_math.h"
#include "server/world/game_world.h"
#include "server/world/motion_bounds.h"
#include "tests/server/server_test_util.h"
#include "tests/support/case_name.h"

namespace velorin::server {
namespace {

using test::MakeCreateRequest;
using test::MakeReport;

constexpr double kRadius10 = 1.077217345015942;

WorldFile EarthWithGravity() {
    WorldFile file = test::SmallWorld();
    // g = G M / R² = 6.6743e-11 * 1.4983e15 / 100² = 10.0.
    file.mutable_world()->mutable_elements(0)->mutable_physic()->set_mass(1.4983e15);
    return file;
}

class MotionByStateTest : public testing::Test {
  protected:
    MotionByStateTest() : world_(std::make_unique<GameWorld>(EarthWithGravity(), 5)) {
        EXPECT_TRUE(world_->CreateCharacter(MakeCreateRequest("zoe"), "a", 0).ok());
        up_ = Normalize(world_->FindCharacter("zoe")->physic().position());
        along_ = Normalize(Cross(up_, MakeVector3(0, 0, 1)));
        // Down from the drop onto the ground, at rest.
        EXPECT_TRUE(Report(Ground(), {}, 1).ok());
        EXPECT_EQ(Refused(), 0u);
    }

    // On the ground, distance along it from where Zoe landed.
    proto::Vector3 Ground(double distance = 0.0) const {
        return up_ * (100 + kRadius10) + along_ * distance;
    }
    grpc::Status Report(const proto::Vector3& position, const proto::Vector3& velocity,
                        double now) {
        return world_->Report(MakeReport("zoe", position, velocity), "a", now);
    }
    std::uint64_t Refused() const { return world_->GetStatistics().refused_reports; }

    std::unique_ptr<GameWorld> world_;
    proto::Vector3 up_;
    proto::Vector3 along_;
};

struct StateCase {
    const char* name;
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
    double height;  // above the ground
    double speed_along;
    double speed_up;
    bool plausible;
    // Why it is refused, when it is.
    ReportRefusal cause = ReportRefusal::kSpeed;
};

class ReportByStateTest : public MotionByStateTest,
                          public testing::WithParamInterface<StateCase> {};

TEST_P(ReportByStateTest, IsTakenOnlyWithinWhatItsStateAllows) {
    const StateCase& c = GetParam();
    const proto::Vector3 position = Ground(0.5) + up_ * c.height;
    const proto::Vector3 velocity = along_ * c.speed_along + up_ * c.speed_up;
    ASSERT_TRUE(Report(position, velocity, 1.1).ok());
    EXPECT_EQ(Refused(), c.plausible ? 0u : 1u);
    if (!c.plausible) {
        EXPECT_EQ(world_->Counts().refused_reports[static_cast<std::size_t>(c.cause)].Get(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, ReportByStateTest,
    testing::Values(StateCase{"Walking", 0, 8.5, 0, true}, StateCase{"Boosting", 0, 15, 0, true},
                    StateCase{"FasterThanABoost", 0, 16, 0, false},
                    StateCase{"TheOldBoundAlongTheGround", 0, 21, 0, false},
                    StateCase{"JumpingOff", 0, 8, 7.5, true},
                    StateCase{"HarderThanAJump", 0, 0, 8, false},
                    StateCase{"AtAJumpsTop", 2.5, 8, 0, true},
                    StateCase{"Hovering", 10, 0, 0, false, ReportRefusal::kHeight},
                    StateCase{"FarOutOfReach", 48.7, 0, 0, false, ReportRefusal::kHeight},
                    StateCase{"FallingFromAJump", 1, 5, -7, true},
                    StateCase{"FasterThanAFall", 1, 15, -15, false}),
    test::CaseName());

TEST_F(MotionByStateTest, ADropFromTheServersHeightIsAFall) {
    auto fresh = std::make_unique<GameWorld>(EarthWithGravity(), 5);
    ASSERT_TRUE(fresh->CreateCharacter(MakeCreateRequest("amy"), "b", 0).ok());
    const proto::Vector3 start = fresh->FindCharacter("amy")->physic().position();
    // Dropped 5 above the ground: 4 above it after half a second, falling at 5.
    const proto::Vector3 up = Normalize(start);
    ASSERT_TRUE(fresh->Report(MakeReport("amy", start - up * 1, up * -5), "b", 0.45).ok());
    EXPECT_EQ(fresh->GetStatistics().refused_reports, 0u);
}

TEST_F(MotionByStateTest, NoBodyStaysInTheAirLongerThanAJumpLasts) {
    // A jump of 7.7 (with the tolerance) to its top of about 6 (with the
    // ground's curve under it) and back takes about 2.1 s, and a report may
    // take half a second more; hanging at 1 above the ground for longer is no
    // jump.
    ASSERT_TRUE(Report(Ground(1) + up_ * 1, {}, 2.5).ok());
    EXPECT_EQ(Refused(), 0u);
    ASSERT_TRUE(Report(Ground(2) + up_ * 1, {}, 4).ok());
    EXPECT_EQ(Refused(), 1u);
}

// The trick: a refused report lets the server glide the character, and the
// next accepted report used to get the glide on top of its own allowance.
TEST_F(MotionByStateTest, ARefusalGainsNoDistance) {
    ASSERT_TRUE(Report(Ground(0.8), along_ * 8, 1.1).ok());
    // The server glides Zoe about 8 along the ground (it takes physics steps
    // of at most a tenth of a second).
    for (int tick = 12; tick <= 21; ++tick) {
        world_->Step(tick / 10.0);
    }
    const proto::Vector3 glided = world_->FindCharacter("zoe")->physic().position();
    ASSERT_GT(Length(glided - Ground(0.8)), 7.0);
    ASSERT_TRUE(Report(glided, along_ * 30, 2.1).ok());  // refused: too fast
    ASSERT_EQ(Refused(), 1u);
    // What a second along the ground allows (a boost's 15.4 and the
    // tolerance's 2) is partly spent by the glide: 12 more is too far, for a
    // report made once the correction reached the client (the play stream
    // says so by the tick it had applied; the world fills no ticks here).
    ASSERT_TRUE(world_
                    ->Report(MakeReport("zoe", glided + along_ * 12, along_ * 8), "a", 2.1,
                             ReportTiming{1, 0.0})
                    .ok());
    EXPECT_EQ(Refused(), 2u);
}

// A client a round trip away sees its character's drop, its jumps and its
// landings that much later than the server's copy has them.
TEST_F(MotionByStateTest, AFarClientMayBeInTheAirARoundTripLonger) {
    const ReportTiming far{std::nullopt, 1.0};
    auto report = [&](double distance, double now) {
        return world_->Report(MakeReport("zoe", Ground(distance) + up_ * 1), "a", now, far);
    };
    // Landed at 1: 2.6 s in the air for a near client, 3.6 s for this one.
    ASSERT_TRUE(report(1, 2.5).ok());
    ASSERT_TRUE(report(2, 4).ok());
    ASSERT_TRUE(report(3, 4.5).ok());
    EXPECT_EQ(Refused(), 0u);
    ASSERT_TRUE(report(4, 4.7).ok());
    EXPECT_EQ(Refused(), 1u);
}

// Dropped 20 above the ground, the server's copy lands; a client a round trip
// of 0.3 s away still reports its drop a little after that, and is believed
// for the reports in flight (InFlightWindow: 0.475 s), not after.
struct FarDropCase {
    const char* name;
    friend void PrintTo(const FarDropCase& c, std::ostream* os) { *os << c.name; }
    // Seconds after the server's copy landed.
    double after;
    bool taken;
};

class FarDropTest : public testing::TestWithParam<FarDropCase> {};

TEST_P(FarDropTest, TheDropHeightHoldsForReportsInFlightAfterTheServersLanding) {
    WorldFile file = EarthWithGravity();
    file.mutable_world()->mutable_player_parameter()->set_drop_height(20);
    GameWorld world(file, 5);
    ASSERT_TRUE(world.CreateCharacter(MakeCreateRequest("amy"), "b", 0).ok());
    const proto::Vector3 up = Normalize(world.FindCharacter("amy")->physic().position());
    const double ground = 100 + world.FindCharacter("amy")->physic().radius();
    double now = 0.0;
    while (Length(world.FindCharacter("amy")->physic().position()) > ground + 0.01) {
        now += 0.05;
        ASSERT_LT(now, 5.0) << "the server's copy never landed";
        world.Step(now);
    }
    now += GetParam().after;
    world.Step(now);
    // 12 above the ground, falling at 12.6: where the client has its copy.
    ASSERT_TRUE(world
                    .Report(MakeReport("amy", up * (ground + 12), up * -12.6), "b", now,
                            ReportTiming{std::nullopt, 0.3})
                    .ok());
    EXPECT_EQ(world.GetStatistics().refused_reports, GetParam().taken ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Reports, FarDropTest,
                         testing::Values(FarDropCase{"JustAfterTheServersLanding", 0.3, true},
                                         FarDropCase{"PastTheReportsInFlight", 0.6, false}),
                         test::CaseName());

}  // namespace
}  // namespace velorin::server
