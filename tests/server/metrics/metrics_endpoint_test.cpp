// The metrics endpoint's text, over HTTP, from counts the test sets.
#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/metrics/metrics_endpoint.h"
#include "tests/server/metrics/prometheus_text.h"
#include "tests/support/case_name.h"

namespace velorin::server {
namespace {

// Every subsystem's counts, as the server's own would be.
struct OwnCounts {
    WorldCounts world;
    ConnectionCounts connections;
    Traffic service;
    Traffic play;
    TickDurations ticks{1.0 / 30};
    LogCounts log;

    ServerCounts Counts() const { return {&world, &connections, {&service, &play}, &ticks, &log}; }
};

TEST(MetricsEndpointTest, TextParsesAsPrometheusFormatWithEveryFamily) {
    OwnCounts own;
    own.world.joins.Add(3);
    own.world.Alive(Protocol::kPlay).Add(2);
    own.world.Refused(ReportRefusal::kHeight);
    own.connections.CutOff(CutOffCause::kStalledReader);
    own.play.bytes.Add(1234);
    own.ticks.Observe(std::chrono::milliseconds(2));
    own.ticks.Observe(std::chrono::milliseconds(40));
    own.log.dropped.Add(7);
    const MetricsEndpoint endpoint("127.0.0.1:0", own.Counts());
    ASSERT_NE(endpoint.Port(), 0);

    test::PrometheusText text;
    ASSERT_NO_THROW(text = test::ParsePrometheusText(test::Scrape(endpoint.Port())));
    const std::map<std::string, std::string> families{
        {"velorin_characters", "gauge"},
        {"velorin_connections", "gauge"},
        {"velorin_streams", "gauge"},
        {"velorin_joins_total", "counter"},
        {"velorin_deaths_total", "counter"},
        {"velorin_victories_total", "counter"},
        {"velorin_leaves_total", "counter"},
        {"velorin_reports_accepted_total", "counter"},
        {"velorin_reports_refused_total", "counter"},
        {"velorin_connections_cut_off_total", "counter"},
        {"velorin_sent_messages_total", "counter"},
        {"velorin_sent_bytes_total", "counter"},
        {"velorin_tick_duration_seconds", "histogram"},
        {"velorin_log_lines_held_back_total", "counter"},
        {"velorin_log_lines_dropped_total", "counter"},
        {"process_cpu_seconds_total", "counter"},
        {"process_resident_memory_bytes", "gauge"},
        {"process_virtual_memory_bytes", "gauge"},
        {"process_open_fds", "gauge"},
        {"process_max_fds", "gauge"},
        {"process_start_time_seconds", "gauge"},
    };
    for (const auto& [family, type] : families) {
        ASSERT_TRUE(text.types.contains(family)) << family;
        EXPECT_EQ(text.types.at(family), type) << family;
    }
    const std::map<std::string, double> samples{
        {"velorin_joins_total", 3},
        {"velorin_characters{protocol=\"play\"}", 2},
        {"velorin_characters{protocol=\"service\"}", 0},
        {"velorin_reports_refused_total{cause=\"height\"}", 1},
        {"velorin_reports_refused_total{cause=\"not_owner\"}", 0},
        {"velorin_connections_cut_off_total{cause=\"stalled_reader\"}", 1},
        {"velorin_sent_bytes_total{protocol=\"play\"}", 1234},
        {"velorin_tick_duration_seconds_bucket{le=\"0.0025\"}", 1},
        {"velorin_tick_duration_seconds_bucket{le=\"0.03333333333333333\"}", 1},
        {"velorin_tick_duration_seconds_bucket{le=\"0.05\"}", 2},
        {"velorin_tick_duration_seconds_bucket{le=\"+Inf\"}", 2},
        {"velorin_tick_duration_seconds_count", 2},
        {"velorin_tick_duration_seconds_sum", 0.042},
        {"velorin_log_lines_dropped_total", 7},
    };
    for (const auto& [sample, value] : samples) {
        ASSERT_TRUE(text.samples.contains(sample)) << sample;
        EXPECT_DOUBLE_EQ(text.samples.at(sample), value) << sample;
    }
    EXPECT_GT(text.samples.at("process_resident_memory_bytes"), 0.0);
    EXPECT_GT(text.samples.at("process_open_fds"), 0.0);
}

TEST(MetricsEndpointTest, AnAddressInUseIsRefused) {
    const OwnCounts own;
    const MetricsEndpoint first("127.0.0.1:0", own.Counts());
    const std::string taken = "127.0.0.1:" + std::to_string(first.Port());
    try {
        const MetricsEndpoint second(taken, own.Counts());
        FAIL() << "served twice on " << taken;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "could not serve metrics on " + taken);
    }
}

struct BadTextCase {
    const char* name;
    friend void PrintTo(const BadTextCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::string error;
};

class BadTextTest : public testing::TestWithParam<BadTextCase> {};

// The parser the endpoint's text is held to refuses what Prometheus would.
TEST_P(BadTextTest, IsRefusedWithItsLine) {
    try {
        test::ParsePrometheusText(GetParam().text);
        FAIL() << "parsed";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BadTextTest,
    testing::Values(
        BadTextCase{"SampleWithoutType", "a_total 1\n",
                    "line 1: a sample of no declared family: a_total"},
        BadTextCase{"UnknownType", "# TYPE a counterish\n", "line 1: a malformed TYPE line"},
        BadTextCase{"NotANumber", "# TYPE a gauge\na one\n", "line 2: not a number: one"},
        BadTextCase{"UnquotedLabel", "# TYPE a gauge\na{b=c} 1\n", "line 2: not a sample"},
        BadTextCase{"TypeAfterSamples", "# TYPE a gauge\na 1\n# TYPE a gauge\n",
                    "line 3: a second TYPE, or one after the samples, of a"},
        BadTextCase{"RepeatedSample", "# TYPE a gauge\na{b=\"c\"} 1\na{b=\"c\"} 2\n",
                    "line 3: a second sample a{b=\"c\"}"}),
    test::CaseName());

}  // namespace
}  // namespace velorin::server
