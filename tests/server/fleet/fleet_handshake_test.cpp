// The handshake with the fleet manager's SDK sidecar against a stand-in
// sidecar: what it is told and in which order, and that a failing or missing
// sidecar is logged and nothing more.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/fleet/fleet_handshake.h"
#include "tests/client/test_log.h"
#include "tests/server/fleet/stand_in_sidecar.h"
#include "tests/server/server_test_util.h"
#include "tests/support/case_name.h"

namespace velorin::server {
namespace {

using test::StandInSidecar;
using test::WaitUntil;

// The handshake's period, kept short so that a test sees many rounds within one wait.
constexpr std::chrono::milliseconds kPeriod{10};

// Each test makes its handshake as a local, so it is destroyed before the log, the numbers and the
// sidecar that it uses.
class FleetHandshakeTest : public testing::Test {
  protected:
    FleetWorld World() {
        FleetWorld world;
        // The callbacks read the fixture's atomics at each call, so a test moves the world on or
        // changes the player count while the handshake runs.
        world.ticks = [this] { return ticks_.load(); };
        world.players = [this] { return players_.load(); };
        world.capacity = 200;
        return world;
    }
    // Matches a whole line, where CountLogged matches only its start.
    bool Logged(const std::string& line) const {
        for (const auto& logged : log_.Lines()) {
            if (logged == line) {
                return true;
            }
        }
        return false;
    }
    std::size_t CountLogged(const std::string& start) const {
        return log_.StartingWith(start).size();
    }

    test::CapturedLog log_;
    std::atomic<std::uint64_t> ticks_{0};
    std::atomic<std::size_t> players_{0};
    StandInSidecar sidecar_;
};

TEST_F(FleetHandshakeTest, ReadyFirstThenHealthAndPlayersAndShutdownLast) {
    FleetHandshake handshake(sidecar_.Port(), World(), log_.Logger(), kPeriod);
    ASSERT_TRUE(WaitUntil([&] {
        // The world must tick between rounds for health to go on being sent, so every poll adds a
        // tick.
        ++ticks_;
        return sidecar_.Count("POST /health") >= 3;
    }));
    players_ = 3;
    ASSERT_TRUE(WaitUntil([&] { return sidecar_.Count("PATCH /v1beta1/counters/players") >= 2; }));
    handshake.Shutdown();

    const std::vector<std::string> requests = sidecar_.Requests();
    ASSERT_GE(requests.size(), 6u);
    EXPECT_EQ(requests.front(), "POST /ready {}");
    EXPECT_EQ(requests.back(), "POST /shutdown {}");
    EXPECT_EQ(sidecar_.Count("POST /ready"), 1u);
    EXPECT_EQ(sidecar_.Count("POST /shutdown"), 1u);
    std::vector<std::string> counts;
    for (const auto& request : requests) {
        if (request.rfind("PATCH ", 0) == 0) {
            counts.push_back(request);
        }
    }
    // Several rounds passed with 0 players, yet 0 was sent once: a count goes out only when it
    // differs from the last one. Both numbers travel as JSON strings.
    EXPECT_EQ(counts, (std::vector<std::string>{
                          R"(PATCH /v1beta1/counters/players {"count": "0", "capacity": "200"})",
                          R"(PATCH /v1beta1/counters/players {"count": "3", "capacity": "200"})"}));
    EXPECT_TRUE(
        Logged("fleet: told the SDK on port " + std::to_string(sidecar_.Port()) + " Ready"));
    EXPECT_TRUE(Logged("fleet: told the SDK Shutdown"));
}

TEST_F(FleetHandshakeTest, NoHealthWhileTheWorldStandsStill) {
    ticks_ = 7;
    FleetHandshake handshake(sidecar_.Port(), World(), log_.Logger(), kPeriod);
    // The first count, 0, is reported without any change; it is the one that the players + 1 below
    // allows for.
    ASSERT_TRUE(WaitUntil([&] { return sidecar_.Count("PATCH /v1beta1/counters/players") == 1; }));
    // Each report of a new count is a later round, in which the world has not ticked.
    for (std::size_t players = 1; players <= 3; ++players) {
        players_ = players;
        // Waiting for each count before setting the next keeps two changes from merging into one
        // report. With players at 3, four reports have arrived: 0, 1, 2 and 3.
        ASSERT_TRUE(WaitUntil(
            [&] { return sidecar_.Count("PATCH /v1beta1/counters/players") == players + 1; }));
    }
    // The one health report is for tick 7, the first the handshake saw; the later rounds found the
    // same tick and sent none.
    EXPECT_EQ(sidecar_.Count("POST /health"), 1u);
    ticks_ = 8;
    EXPECT_TRUE(WaitUntil([&] { return sidecar_.Count("POST /health") == 2; }));
}

TEST_F(FleetHandshakeTest, ReadyIsAskedAgainUntilTheSidecarTakesIt) {
    sidecar_.Answer("/ready", 503);
    FleetHandshake handshake(sidecar_.Port(), World(), log_.Logger(), kPeriod);
    ASSERT_TRUE(WaitUntil([&] { return sidecar_.Count("POST /ready") >= 3; }));
    // No health is sent before Ready has been taken.
    EXPECT_EQ(sidecar_.Count("POST /health"), 0u);
    // Three or more refusals give one line, as a repeated failure is not logged again.
    EXPECT_EQ(CountLogged("fleet: the SDK on port"), 1u);
    EXPECT_TRUE(Logged("fleet: the SDK on port " + std::to_string(sidecar_.Port()) +
                       " did not take Ready: HTTP 503"));
    sidecar_.Answer("/ready", 200);
    // The tick count is still 0 here: the first health report needs no tick. It follows Ready, so
    // the line checked next is already logged.
    ASSERT_TRUE(WaitUntil([&] { return sidecar_.Count("POST /health") >= 1; }));
    EXPECT_TRUE(Logged("fleet: the SDK takes Ready again"));
}

TEST_F(FleetHandshakeTest, ASidecarWithoutThePlayersCounterIsAskedOnce) {
    sidecar_.Answer("/v1beta1/counters/players", 404);
    FleetHandshake handshake(sidecar_.Port(), World(), log_.Logger(), kPeriod);
    ASSERT_TRUE(WaitUntil([&] { return sidecar_.Count("POST /health") >= 1; }));
    // A changed count would normally bring a second PATCH. Three more health reports show that
    // rounds went on without one, so the 404 ended the counter for good.
    players_ = 5;
    ASSERT_TRUE(WaitUntil([&] {
        ++ticks_;
        return sidecar_.Count("POST /health") >= 4;
    }));
    EXPECT_EQ(sidecar_.Count("PATCH /v1beta1/counters/players"), 1u);
    EXPECT_TRUE(Logged(
        "fleet: the SDK keeps no players counter (HTTP 404); the player count is not reported"));
}

TEST_F(FleetHandshakeTest, FailedHealthIsLoggedOnceUntilItIsTakenAgain) {
    sidecar_.Answer("/health", 500);
    FleetHandshake handshake(sidecar_.Port(), World(), log_.Logger(), kPeriod);
    ASSERT_TRUE(WaitUntil([&] {
        ++ticks_;
        return sidecar_.Count("POST /health") >= 3;
    }));
    // At least three reports failed with HTTP 500, and only the first was logged.
    EXPECT_EQ(CountLogged("fleet: the SDK on port " + std::to_string(sidecar_.Port()) +
                          " did not take Health: HTTP 500"),
              1u);
    sidecar_.Answer("/health", 200);
    // Waits for the log line and not for the request, since the handshake can log only after the
    // answer has come back. The ticks go on because a world standing still sends no health to be
    // taken.
    EXPECT_TRUE(WaitUntil([&] {
        ++ticks_;
        return CountLogged("fleet: the SDK takes Health again") == 1;
    }));
}

TEST(FleetHandshakeMissingTest, NoSidecarIsLoggedAndShutdownStillReturns) {
    int port = 0;
    {
        // Lives just long enough to get a port; once it is gone nothing listens there, and
        // connecting is refused.
        const StandInSidecar gone;
        port = gone.Port();
    }
    test::CapturedLog log;
    FleetWorld world;
    world.ticks = [] { return std::uint64_t{1}; };
    world.players = [] { return std::size_t{0}; };
    FleetHandshake handshake(port, world, log.Logger(), kPeriod);
    const std::string prefix = "fleet: the SDK on port " + std::to_string(port);
    // Shutdown is called only after the failed Ready is logged, which fixes the order of the two
    // lines below.
    ASSERT_TRUE(WaitUntil([&] { return !log.StartingWith(prefix).empty(); }));
    handshake.Shutdown();
    // The whole log is compared, so further failed tries at Ready must add nothing. Shutdown's
    // failure has a line of its own, as failures are kept apart by what was being told.
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{
                  prefix + " did not take Ready: cannot connect: Connection refused",
                  prefix + " did not take Shutdown: cannot connect: Connection refused"}));
}

// A text given as the SDK's port and what ParseSdkPort makes of it; nullopt means that it names no
// port.
struct PortCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // bytes.
    friend void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }
    // Null stands for a variable that is not set, as getenv returns it.
    const char* value;
    std::optional<int> port;
};

class SdkPortTest : public testing::TestWithParam<PortCase> {};

TEST_P(SdkPortTest, Parses) {
    EXPECT_EQ(ParseSdkPort(GetParam().value), GetParam().port);
}

// The bounds are tried from both sides: 1 and 65535 pass, 0 and 65536 do not. Huge has 20 digits
// and is too large even for 64 bits, so it must be refused and not wrap round. "9358x" and " 9358"
// hold a good number, but the whole text has to be one.
INSTANTIATE_TEST_SUITE_P(
    Values, SdkPortTest,
    testing::Values(PortCase{"Unset", nullptr, std::nullopt}, PortCase{"Empty", "", std::nullopt},
                    PortCase{"Default", "9358", 9358}, PortCase{"Lowest", "1", 1},
                    PortCase{"Highest", "65535", 65535}, PortCase{"Zero", "0", std::nullopt},
                    PortCase{"TooHigh", "65536", std::nullopt},
                    PortCase{"Huge", "99999999999999999999", std::nullopt},
                    PortCase{"Negative", "-1", std::nullopt},
                    PortCase{"Word", "9358x", std::nullopt},
                    PortCase{"Space", " 9358", std::nullopt}),
    test::CaseName());

}  // namespace
}  // namespace velorin::server
