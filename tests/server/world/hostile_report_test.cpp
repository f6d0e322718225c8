// Reports the server must not believe. The character is made at time 0 and
// reports at time 1, with max_speed 30 and position_tolerance 2: it may be at most
// 30 * 1 + 2 = 32 from where it was made, and move at most 30 per second.
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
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

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class HostileReportTest : public testing::Test {
  protected:
    // A tick a play stream's client says it had applied, after any correction
    // of these tests (the world fills no ticks of its own).
    static constexpr std::uint64_t kAfterTheCorrection = 1;

    explicit HostileReportTest(double max_speed = 30, double walk_speed = 8) {
        WorldFile file = test::SmallWorld();
        file.mutable_rules()->set_max_speed(max_speed);
        file.mutable_world()->mutable_player_parameter()->set_horizontal_speed(walk_speed);
        world_ = std::make_unique<GameWorld>(std::move(file), 11);
        EXPECT_TRUE(world_->CreateCharacter(MakeCreateRequest("zoe"), "a", 0).ok());
        start_ = Zoe().physic().position();
        // A direction along the ground at the start.
        across_ = Normalize(Cross(start_, MakeVector3(0, 0, 1)));
        world_->Step(1);
    }

    proto::Character Zoe() const { return world_->FindCharacter("zoe").value(); }
    bool Refused() const { return world_->GetStatistics().refused_reports > 0; }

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
    // Why it is refused, when it is.
    ReportRefusal cause = ReportRefusal::kPosition;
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
    if (!c.plausible) {
        EXPECT_EQ(world_->Counts().refused_reports[static_cast<std::size_t>(c.cause)].Get(), 1u);
    }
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

INSTANTIATE_TEST_SUITE_P(
    Motions, ReportedMotionTest,
    testing::Values(
        MotionCase{"StaysPut", 0, 0, 0, 0, true},
        MotionCase{"WalksWithinReach", 31.9, 10, 0, 0, true},
        MotionCase{"JustBeyondReach", 32.1, 10, 0, 0, false},
        MotionCase{"Teleports", 150, 10, 0, 0, false}, MotionCase{"AtTopSpeed", 1, 30, 0, 0, true},
        MotionCase{"SuperSpeed", 1, 30.1, 0, 0, false, ReportRefusal::kSpeed},
        MotionCase{"PositionNotANumber", 1, 1, kNaN, 0, false, ReportRefusal::kNotFinite},
        MotionCase{"VelocityNotANumber", 1, 1, 0, kNaN, false, ReportRefusal::kNotFinite},
        MotionCase{"PositionInfinite", 1, 1, kInfinity, 0, false, ReportRefusal::kNotFinite},
        MotionCase{"VelocityInfinite", 1, 1, 0, -kInfinity, false, ReportRefusal::kNotFinite},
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
    // The refused move spent nothing: 32 from the server's copy is still
    // allowed, for a report made once the correction reached the client (the
    // play stream says so by the tick it had applied).
    ASSERT_TRUE(world_
                    ->Report(MakeReport("zoe", start_ + across_ * 31.5), "a", 1,
                             ReportTiming{kAfterTheCorrection, 0.0})
                    .ok());
    EXPECT_EQ(world_->GetStatistics().refused_reports, 1u);
    world_->Step(1);
    EXPECT_NE(Zoe().status_enum(), proto::STATUS_LOADING);
}

TEST_F(HostileReportTest, AllowanceIsSpentAndComesBackWithTime) {
    ASSERT_TRUE(world_->Report(MakeReport("zoe", start_ + across_ * 31.5), "a", 1).ok());
    // 0.5 left; two tenths of a second later 0.5 + (30 + 2) * 0.2 = 6.9 from
    // where it was taken, and not a bit more.
    ASSERT_TRUE(world_->Report(MakeReport("zoe", start_ + across_ * 38.3), "a", 1.2).ok());
    EXPECT_EQ(world_->GetStatistics().refused_reports, 0u);
    ASSERT_TRUE(world_->Report(MakeReport("zoe", start_ + across_ * 38.5), "a", 1.2).ok());
    EXPECT_EQ(world_->GetStatistics().refused_reports, 1u);
}

// Reports in flight after a refusal: what the client sent before the
// correction reached it is neither taken nor refused, and then its report from
// the server's copy is taken. Zoe is refused at time 1 (on the play stream,
// while her client has applied tick 10); tick 11 carries the correction. The
// next report is far away, as a client still on its old course would have it.
struct InFlightCase {
    const char* name;
    friend void PrintTo(const InFlightCase& c, std::ostream* os) { *os << c.name; }
    // The tick the next report says its client had applied (play stream), or
    // none (VelorinService, with a round trip of 0.3 s).
    std::optional<std::uint64_t> applied_tick;
    double at;
    bool in_flight;
};

class InFlightReportTest : public HostileReportTest,
                           public testing::WithParamInterface<InFlightCase> {
  protected:
    void FillTick(std::uint64_t sequence) {
        TickSnapshot tick(sequence, world_->GetTime(), world_->GetRules().max_speed());
        world_->FillTick(tick);
    }
    grpc::Status Report(const proto::Vector3& position, std::optional<std::uint64_t> applied_tick,
                        double now) {
        return world_->Report(MakeReport("zoe", position), "a", now,
                              ReportTiming{applied_tick, kRoundTrip});
    }
    static constexpr double kRoundTrip = 0.3;
};

TEST_P(InFlightReportTest, IsNeitherTakenNorRefused) {
    const InFlightCase& c = GetParam();
    const bool play = c.applied_tick.has_value();
    FillTick(10);
    ASSERT_TRUE(
        Report(start_ + across_ * 150, play ? std::optional<std::uint64_t>(10) : std::nullopt, 1)
            .ok());
    ASSERT_EQ(world_->GetStatistics().refused_reports, 1u);
    FillTick(11);
    ASSERT_TRUE(Report(start_ + across_ * 160, c.applied_tick, c.at).ok());
    EXPECT_EQ(world_->GetStatistics().refused_reports, c.in_flight ? 1u : 2u);
    EXPECT_EQ(world_->Counts().in_flight_reports.Get(), c.in_flight ? 1u : 0u);
    EXPECT_NEAR(Length(Zoe().physic().position() - start_), 0.0, 1e-9);
    EXPECT_EQ(Zoe().status_enum(), proto::STATUS_LOADING);
    if (c.in_flight) {
        // The client took the server's copy and goes on from there.
        const double later = play ? c.at : 1 + InFlightWindow(kMostRoundTrip) + 0.01;
        const proto::Vector3 onward = start_ + across_ * 1;
        ASSERT_TRUE(
            Report(onward, play ? std::optional<std::uint64_t>(11) : std::nullopt, later).ok());
        EXPECT_EQ(world_->GetStatistics().refused_reports, 1u);
        world_->Step(later);
        EXPECT_NE(Zoe().status_enum(), proto::STATUS_LOADING);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, InFlightReportTest,
    testing::Values(InFlightCase{"ServiceWithinARoundTrip", std::nullopt, 1.3, true},
                    InFlightCase{"ServicePastARoundTrip", std::nullopt, 2.5, false},
                    InFlightCase{"PlayMadeBeforeTheCorrection", 10, 1.3, true},
                    InFlightCase{"PlayMadeAfterTheCorrection", 11, 1.05, false},
                    // Cheats that would hide behind reports in flight: an old
                    // tick long after, and a tick older than one already claimed.
                    InFlightCase{"PlayOldTickLongAfter", 10, 3.0, false},
                    InFlightCase{"PlayTickGoingBack", 9, 1.05, false}),
    test::CaseName());

// The game's client waits for each report's answer before the next, so on
// VelorinService its reports come once a round trip, which the kernel does not
// see past a proxy that ends TCP: the spacing is the round trip then.
TEST_F(HostileReportTest, OnVelorinServiceTheReportsSpacingIsTheRoundTrip) {
    const ReportTiming kernel_sees_nothing{std::nullopt, 0.0};
    for (const double at : {1.0, 1.3, 1.6}) {
        ASSERT_TRUE(world_->Report(MakeReport("zoe", start_), "a", at, kernel_sees_nothing).ok());
    }
    ASSERT_TRUE(
        world_->Report(MakeReport("zoe", start_ + across_ * 150), "a", 1.9, kernel_sees_nothing)
            .ok());
    ASSERT_EQ(world_->GetStatistics().refused_reports, 1u);
    // A round trip later, made before the correction arrived.
    ASSERT_TRUE(
        world_->Report(MakeReport("zoe", start_ + across_ * 160), "a", 2.2, kernel_sees_nothing)
            .ok());
    EXPECT_EQ(world_->GetStatistics().refused_reports, 1u);
    EXPECT_EQ(world_->Counts().in_flight_reports.Get(), 1u);
}

// A client reporting steps of step units along the ground, at intervals that
// repeat, for seconds. Its character may not get further than the allowance's
// most (32) plus 32 units per second, however often it reports.
struct PaceCase {
    const char* name;
    friend void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }
    double step;
    std::vector<double> intervals;
    double seconds;
    bool all_taken;
};

class PacedReportTest : public HostileReportTest, public testing::WithParamInterface<PaceCase> {};

TEST_P(PacedReportTest, CharacterGoesNoFurtherThanTimeAllows) {
    const PaceCase& c = GetParam();
    const proto::Vector3 axis = Normalize(Cross(start_, across_));
    proto::Vector3 position = start_;
    double now = 1.0;
    for (std::size_t i = 0; now < 1.0 + c.seconds; ++i) {
        // Along a great circle at the start's height, from where the server has
        // the character (as a client that takes the server's copy does).
        const proto::Character zoe = Zoe();
        if (zoe.status_enum() == proto::STATUS_LOADING) position = zoe.physic().position();
        position = Normalize(position + Normalize(Cross(axis, position)) * c.step) * Length(start_);
        ASSERT_TRUE(world_->Report(MakeReport("zoe", position), "a", now).ok());
        world_->Step(now);
        now += c.intervals[i % c.intervals.size()];
    }
    EXPECT_EQ(Refused(), !c.all_taken);
    const double elapsed = now - 1.0;
    EXPECT_LE(Length(Zoe().physic().position() - start_), 32.0 + 32.0 * elapsed);
}

INSTANTIATE_TEST_SUITE_P(
    Paces, PacedReportTest,
    testing::Values(PaceCase{"HonestAtTopSpeed", 1.0, {1.0 / 30}, 3.0, true},
                    PaceCase{"HonestWithJitter", 1.0, {0.02, 0.04667}, 3.0, true},
                    PaceCase{"TinyStepsAsFastAsItCan", 1.9, {0.001}, 0.18, false},
                    PaceCase{"ThreeUnitsThirtyTimesASecond", 3.0, {1.0 / 30}, 3.0, false}),
    test::CaseName());

// A report inside a ground element: at its centre gravity and contact have no
// direction, and a body there would become not a number.
struct GroundCase {
    const char* name;
    friend void PrintTo(const GroundCase& c, std::ostream* os) { *os << c.name; }
    // Where the report puts the character, as a share of its start position
    // (the earth's centre is the origin, its surface at 100 of the start's 106).
    double share;
    bool taken;
};

class ReportIntoGroundTest : public testing::TestWithParam<GroundCase> {};

TEST_P(ReportIntoGroundTest, IsRefusedAndTheBodyStaysFinite) {
    // SmallWorld's max_speed 1000 lets a report reach the earth's centre.
    GameWorld world(test::SmallWorld(), 11);
    ASSERT_TRUE(world.CreateCharacter(MakeCreateRequest("zoe"), "a", 0).ok());
    const proto::Vector3 start = world.FindCharacter("zoe")->physic().position();
    ASSERT_TRUE(world.Report(MakeReport("zoe", start * GetParam().share), "a", 1).ok());
    EXPECT_EQ(world.GetStatistics().refused_reports, GetParam().taken ? 0u : 1u);
    world.Step(1.1);
    const proto::Character zoe = world.FindCharacter("zoe").value();
    EXPECT_FALSE(HasNaN(zoe.physic().position()) || HasNaN(zoe.physic().position_dt()) ||
                 HasNaN(zoe.normal()) || HasNaN(zoe.g_force()))
        << zoe.ShortDebugString();
    // A far report afterwards is measured from a real position, and refused.
    ASSERT_TRUE(world.Report(MakeReport("zoe", MakeVector3(0, 5000, 0)), "a", 1.1).ok());
    EXPECT_LT(Length(world.FindCharacter("zoe")->physic().position()), 200.0);
}

INSTANTIATE_TEST_SUITE_P(Positions, ReportIntoGroundTest,
                         testing::Values(GroundCase{"AtTheCentre", 0.0, false},
                                         GroundCase{"HalfWayIn", 0.5, false},
                                         GroundCase{"JustInside", 0.94, false},
                                         GroundCase{"OnTheSurface", 0.95, true}),
                         test::CaseName());

struct HitCase {
    const char* name;
    friend void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
    std::string hit;
    // How far apart the two spheres' surfaces are when the report is made
    // (negative: overlapping).
    double gap;
    bool eaten;
};

class ReportedHitTest : public HostileReportTest, public testing::WithParamInterface<HitCase> {
  protected:
    // Fast enough to reach any point of the earth in one report, on the
    // ground too.
    ReportedHitTest() : HostileReportTest(1000, 1000) {}
};

TEST_P(ReportedHitTest, IsEatenOnlyWhenTheSpheresTouch) {
    const HitCase& c = GetParam();
    // Zoe stands right above the berry, c.gap away from it.
    const proto::Physic berry = world_->FindElement("berry-0")->physic();
    const proto::Vector3 up = Normalize(berry.position());
    const proto::Vector3 position =
        berry.position() + up * (berry.radius() + Zoe().physic().radius() + c.gap);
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
    ASSERT_TRUE(world_
                    ->Report(MakeReport("amy", berry, {}, "berry-0"), "a", 1,
                             ReportTiming{kAfterTheCorrection, 0.0})
                    .ok());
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
