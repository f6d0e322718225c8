// Reports the server must not believe. The character is made at time 0 and
// reports at time 1, with max_speed 30 and position_tolerance 2: it may be at most
// 30 * 1 + 2 = 32 from where it was made, and move at most 30 per second.
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "client/network/vector_math.h"
#include "server/game_world.h"
#include "tests/server/server_test_util.h"
#include "tests/support/case_name.h"

namespace velorin::server {
namespace {

using test::MakeCreateRequest;
using test::MakeReport;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class HostileReportTest : public testing::Test {
  protected:
    HostileReportTest() {
        WorldFile file = test::SmallWorld();
        file.mutable_rules()->set_max_speed(30);
        world_ = std::make_unique<GameWorld>(std::move(file), log_.Logger(), 11);
        EXPECT_TRUE(world_->CreateCharacter(MakeCreateRequest("zoe"), "a", 0).ok());
        start_ = Zoe().physic().position();
        // A direction along the ground at the start.
        across_ = Normalize(Cross(start_, MakeVector3(0, 0, 1)));
        world_->Step(1);
    }

    proto::Character Zoe() const { return world_->FindCharacter("zoe").value(); }
    bool Refused() const { return world_->GetStatistics().refused_reports > 0; }

    test::CapturedLog log_;
    std::unique_ptr<GameWorld> world_;
    proto::Vector3 start_;
    proto::Vector3 across_;
};

struct MotionCase {
    const char* name;
    friend void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.name; }
    // Distance moved across the ground, and the velocity along it.
    double moved;
    double speed;
    // Overrides of single components, for numbers that are not finite.
    double position_x = 0.0;
    double velocity_y = 0.0;
    bool plausible;
};

class ReportedMotionTest : public HostileReportTest,
                           public testing::WithParamInterface<MotionCase> {};

TEST_P(ReportedMotionTest, IsTakenOnlyWhenPlausible) {
    const MotionCase& c = GetParam();
    proto::Vector3 position = start_ + across_ * c.moved;
    proto::Vector3 velocity = across_ * c.speed;
    if (c.position_x != 0.0) position.set_x(c.position_x);
    if (c.velocity_y != 0.0) velocity.set_y(c.velocity_y);
    ASSERT_TRUE(world_->Report(MakeReport("zoe", position, velocity), "a", 1).ok());
    world_->Step(1);  // no time passes: only the status is worked out
    const proto::Character zoe = Zoe();
    EXPECT_EQ(Refused(), !c.plausible);
    if (c.plausible) {
        EXPECT_NEAR(Length(zoe.physic().position() - position), 0.0, 1e-9);
        EXPECT_NE(zoe.status_enum(), proto::STATUS_LOADING);
    } else {
        // The server's own copy, sent for the client to take.
        EXPECT_NEAR(Length(zoe.physic().position() - start_), 0.0, 1e-9);
        EXPECT_EQ(Length(zoe.physic().position_dt()), 0.0);
        EXPECT_EQ(zoe.status_enum(), proto::STATUS_LOADING);
    }
}

INSTANTIATE_TEST_SUITE_P(Motions, ReportedMotionTest,
                         testing::Values(MotionCase{"StaysPut", 0, 0, 0, 0, true},
                                         MotionCase{"WalksWithinReach", 31.9, 10, 0, 0, true},
                                         MotionCase{"JustBeyondReach", 32.1, 10, 0, 0, false},
                                         MotionCase{"Teleports", 150, 10, 0, 0, false},
                                         MotionCase{"AtTopSpeed", 1, 30, 0, 0, true},
                                         MotionCase{"SuperSpeed", 1, 30.1, 0, 0, false},
                                         MotionCase{"PositionNotANumber", 1, 1, kNaN, 0, false},
                                         MotionCase{"VelocityNotANumber", 1, 1, 0, kNaN, false},
                                         MotionCase{"PositionInfinite", 1, 1, kInfinity, 0, false},
                                         MotionCase{"VelocityInfinite", 1, 1, 0, -kInfinity, false},
                                         MotionCase{"PositionHuge", 1, 1, 1e308, 0, false}),
                         test::CaseName());

TEST_F(HostileReportTest, ClaimedMassAndRadiusAreIgnored) {
    proto::ReportInGameRequest report = MakeReport("zoe", start_);
    report.mutable_physic()->set_mass(1000);
    report.mutable_physic()->set_radius(50);
    ASSERT_TRUE(world_->Report(report, "a", 1).ok());
    world_->Step(1);
    EXPECT_EQ(Zoe().physic().mass(), 10.0);
    EXPECT_LT(Zoe().physic().radius(), 1.1);
    EXPECT_FALSE(Refused());
}

TEST_F(HostileReportTest, AfterARefusalReachIsMeasuredFromTheServersCopy) {
    ASSERT_TRUE(world_->Report(MakeReport("zoe", start_ + across_ * 150), "a", 1).ok());
    EXPECT_EQ(world_->GetStatistics().refused_reports, 1u);
    // Half a second later: 30 * 0.5 + 2 = 17 from the server's copy.
    ASSERT_TRUE(world_->Report(MakeReport("zoe", start_ + across_ * 17.5), "a", 1.5).ok());
    EXPECT_EQ(world_->GetStatistics().refused_reports, 2u);
    ASSERT_TRUE(world_->Report(MakeReport("zoe", start_ + across_ * 16.5), "a", 2).ok());
    EXPECT_EQ(world_->GetStatistics().refused_reports, 2u);
    world_->Step(2);
    EXPECT_NE(Zoe().status_enum(), proto::STATUS_LOADING);
}

struct HitCase {
    const char* name;
    friend void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
    std::string hit;
    // How far apart the two spheres' surfaces are when the report is made
    // (negative: overlapping).
    double gap;
    bool eaten;
};

class ReportedHitTest : public HostileReportTest, public testing::WithParamInterface<HitCase> {};

TEST_P(ReportedHitTest, IsEatenOnlyWhenTheSpheresTouch) {
    const HitCase& c = GetParam();
    // Zoe stands right above the berry, c.gap away from it.
    const proto::Physic berry = world_->FindElement("berry-0")->physic();
    const proto::Vector3 up = Normalize(berry.position());
    const proto::Vector3 position =
        berry.position() + up * (berry.radius() + Zoe().physic().radius() + c.gap);
    // Enough time to get there from anywhere on the earth.
    ASSERT_TRUE(world_->Report(MakeReport("zoe", position, {}, c.hit), "a", 10).ok());
    EXPECT_FALSE(Refused());
    EXPECT_EQ(world_->FindElement("berry-0").has_value(), !c.eaten);
    EXPECT_EQ(world_->GetStatistics().elements_eaten, c.eaten ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Hits, ReportedHitTest,
                         testing::Values(HitCase{"Touching", "berry-0", -0.01, true},
                                         HitCase{"JustApart", "berry-0", 0.01, false},
                                         HitCase{"FarAway", "berry-0", 50, false},
                                         HitCase{"TheGround", "earth", -1.5, false},
                                         HitCase{"Itself", "zoe", -0.01, false},
                                         HitCase{"Unknown", "nothing", -0.01, false}),
                         test::CaseName());

TEST_F(HostileReportTest, HitOfARefusedReportIsJudgedWhereTheServerHasTheCharacter) {
    // Amy is made above the earth now, so she may be 2 from there at most; the
    // berry lies on the surface, more than her drop height below.
    ASSERT_TRUE(world_->CreateCharacter(MakeCreateRequest("amy"), "a", 1).ok());
    const proto::Vector3 berry = world_->FindElement("berry-0")->physic().position();
    ASSERT_TRUE(world_->Report(MakeReport("amy", berry, {}, "berry-0"), "a", 1).ok());
    ASSERT_TRUE(Refused());
    EXPECT_TRUE(world_->FindElement("berry-0").has_value());
}

TEST_F(HostileReportTest, AnotherPlayersCharacterIsLeftAlone) {
    ASSERT_TRUE(world_->CreateCharacter(MakeCreateRequest("ann"), "b", 0).ok());
    const std::string before = Zoe().SerializeAsString();
    proto::ReportInGameRequest report = MakeReport("zoe", start_ + across_ * 150);
    report.mutable_special_effect_boost()->set_special_state_enum(proto::SPECIAL_STATE_ACTIVE);
    EXPECT_EQ(world_->Report(report, "b", 1).error_code(), grpc::StatusCode::PERMISSION_DENIED);
    EXPECT_EQ(Zoe().SerializeAsString(), before);
    EXPECT_FALSE(Refused());
    // Nor does it keep the character alive for its owner.
    world_->Step(10.5);
    EXPECT_FALSE(world_->FindCharacter("zoe").has_value());
}

}  // namespace
}  // namespace velorin::server
