// A game the test plays step by step over gRPC, with its own clock and ticks,
// against a server with its metrics endpoint: what the game does, and nothing
// else, moves the counters.
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "rules/vector_math.h"
#include "server/game_server.h"
#include "tests/client/test_log.h"
#include "tests/server/hostile_client.h"
#include "tests/server/metrics/prometheus_text.h"
#include "tests/server/server_test_util.h"

namespace velorin::server {
namespace {

using test::MakeCreateRequest;
using test::MakeReport;

// SmallWorld with a pulling earth (g = 10 on its surface, so that a height is
// a thing to refuse), a living cost of 1 a second, so that a character starves
// within the disconnection timeout, and one connection per address.
WorldFile StarvingWorld() {
    WorldFile file = test::SmallWorld();
    file.mutable_world()->mutable_elements(0)->mutable_physic()->set_mass(1.4983e15);
    file.mutable_world()->mutable_player_parameter()->set_living_cost(1.0);
    file.mutable_rules()->set_max_connections_per_address(1);
    return file;
}

// The samples that moved from before to after, by how much; those of the
// families that move by time or by the process are left out, as are the
// tick durations but for their count.
std::map<std::string, double> Moved(const test::PrometheusText& before,
                                    const test::PrometheusText& after) {
    std::map<std::string, double> moved;
    for (const auto& [sample, value] : after.samples) {
        const bool by_time = sample.starts_with("process_") || sample.starts_with("exposer_") ||
                             sample == "velorin_tick_duration_seconds_sum" ||
                             (sample.starts_with("velorin_tick_duration_seconds_bucket") &&
                              !sample.ends_with("\"+Inf\"}"));
        const auto old = before.samples.find(sample);
        const double change = value - (old == before.samples.end() ? 0.0 : old->second);
        if (!by_time && change != 0.0) {
            moved[sample] = change;
        }
    }
    return moved;
}

grpc::Status Report(proto::VelorinService::Stub& stub, const proto::Vector3& position,
                    const proto::Vector3& velocity = {}) {
    grpc::ClientContext context;
    proto::ReportInGameResponse response;
    return stub.ReportInGame(&context, MakeReport("zoe", position, velocity), &response);
}

TEST(ScriptedGameTest, MovesExactlyTheCountersItShould) {
    test::CapturedLog log;
    std::atomic<double> clock{0.0};
    GameServerOptions options;
    options.address = "127.0.0.1:0";
    options.metrics_address = "127.0.0.1:0";
    options.tick_automatically = false;
    options.clock = [&clock] { return clock.load(); };
    options.seed = 3;
    GameServer server(StarvingWorld(), options, log.Logger());
    const auto scrape = [&server] {
        return test::ParsePrometheusText(test::Scrape(server.MetricsPort()));
    };
    const test::PrometheusText before = scrape();

    // A join, on a connection from 127.0.0.1.
    auto zoe = proto::VelorinService::NewStub(
        test::InsecureChannelFrom("127.0.0.1", "127.0.0.1", server.Port()));
    {
        grpc::ClientContext context;
        proto::CreateCharacterResponse response;
        ASSERT_TRUE(zoe->CreateCharacter(&context, MakeCreateRequest("zoe"), &response).ok());
    }
    EXPECT_EQ(scrape().samples.at("velorin_characters{protocol=\"service\"}"), 1.0);
    clock = 0.5;
    server.Tick();

    // A refused report of each cause, from a second after the drop, each past
    // the reports in flight after the one before (which are left alone).
    clock = 1.0;
    const proto::Vector3 up = Normalize(
        server.WithWorld([](GameWorld& w) { return *w.FindCharacter("zoe"); }).physic().position());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(Report(*zoe, MakeVector3(nan, 0, 0)).ok());  // not finite
    clock = 2.5;
    ASSERT_TRUE(Report(*zoe, up * 103, MakeVector3(2000, 0, 0)).ok());  // speed
    clock = 4.0;
    ASSERT_TRUE(Report(*zoe, up * 160).ok());  // height: 59 above the ground
    clock = 5.5;
    ASSERT_TRUE(Report(*zoe, up * 50).ok());  // position: inside the earth
    // Not the owner: a connection from another address.
    auto other = proto::VelorinService::NewStub(
        test::InsecureChannelFrom("127.0.0.2", "127.0.0.1", server.Port()));
    EXPECT_EQ(Report(*other, up * 103).error_code(), grpc::StatusCode::PERMISSION_DENIED);

    // A death: Zoe starves, with 9.5 of her 10 eaten by living.
    clock = 9.5;
    server.Tick();
    ASSERT_EQ(log.StartingWith("death: zoe (starved)").size(), 1u);

    // A cut-off: a second connection from Zoe's address is one too many.
    const int extra = test::ConnectFrom("127.0.0.1", "127.0.0.1", server.Port());
    ASSERT_GE(extra, 0);
    const std::string address_share = "velorin_connections_cut_off_total{cause=\"address_share\"}";
    EXPECT_TRUE(test::WaitUntil([&] { return scrape().samples.at(address_share) == 1.0; }));
    close(extra);

    const std::map<std::string, double> expected{
        {"velorin_joins_total", 1},
        {"velorin_deaths_total", 1},
        {"velorin_reports_refused_total{cause=\"speed\"}", 1},
        {"velorin_reports_refused_total{cause=\"height\"}", 1},
        {"velorin_reports_refused_total{cause=\"position\"}", 1},
        {"velorin_reports_refused_total{cause=\"not_finite\"}", 1},
        {"velorin_reports_refused_total{cause=\"not_owner\"}", 1},
        {address_share, 1},
        // Zoe's and the other's.
        {"velorin_connections", 2},
        // The answers to the create (RETURN_OK: 2 bytes) and four reports (empty).
        {"velorin_sent_messages_total{protocol=\"service\"}", 5},
        {"velorin_sent_bytes_total{protocol=\"service\"}", 2},
        {"velorin_tick_duration_seconds_bucket{le=\"+Inf\"}", 2},
        {"velorin_tick_duration_seconds_count", 2},
    };
    EXPECT_EQ(Moved(before, scrape()), expected);
}

}  // namespace
}  // namespace velorin::server
