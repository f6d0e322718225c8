// velorin-lag-proxy's options: what each sets, and the message of each mistake.
#include "tools/lag_proxy/lag_proxy_options.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/case_name.h"
#include "tests/support/error_of.h"

namespace velorin::tools {
namespace {

// --delay sets both directions and a later --delay-up replaces only the upward value, so 40 then
// 10 gives up 10 and down 40. --jitter-down leaves the other direction's jitter at 0.
TEST(LagProxyOptionsTest, EachDirectionTakesTheLastOptionThatSetsIt) {
    const LagProxyOptions options =
        ParseLagProxyOptions({"--listen", "[::1]:7000", "--to", "127.0.0.1:50051", "--delay", "40",
                              "--delay-up", "10", "--jitter-down", "2.5", "--seed", "7"});
    EXPECT_EQ(options.settings.listen, "[::1]:7000");
    EXPECT_EQ(options.settings.target, "127.0.0.1:50051");
    EXPECT_EQ(options.settings.up.delay_ms, 10);
    EXPECT_EQ(options.settings.up.jitter_ms, 0);
    EXPECT_EQ(options.settings.down.delay_ms, 40);
    EXPECT_EQ(options.settings.down.jitter_ms, 2.5);
    EXPECT_EQ(options.settings.seed, 7u);
    EXPECT_FALSE(options.help);
}

// One bad command line and the whole message it must produce. GoogleTest finds the friend PrintTo
// by argument-dependent lookup and prints the case's name instead of its raw bytes.
struct MistakeCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string message;
    friend void PrintTo(const MistakeCase& c, std::ostream* os) { *os << c.name; }
};

class LagProxyOptionsMistakeTest : public testing::TestWithParam<MistakeCase> {};

// The message is compared in full, so a change of wording in the parser has to be made here too.
TEST_P(LagProxyOptionsMistakeTest, IsRefusedWithItsMessage) {
    EXPECT_EQ(
        test::ErrorOf<std::invalid_argument>([] { ParseLagProxyOptions(GetParam().arguments); }),
        GetParam().message);
}

// Apart from no_target, each case passes a well-formed --to, so the missing target cannot be the
// mistake that is reported. "5s" begins with a valid number, so the parser has to reject trailing
// characters. "1.5" would do as a delay but not as a seed, which must be whole.
INSTANTIATE_TEST_SUITE_P(
    LagProxyOptions, LagProxyOptionsMistakeTest,
    testing::Values(
        MistakeCase{"no_target", {"--delay", "40"}, "--to HOST:PORT is needed"},
        MistakeCase{"missing_value", {"--to", "127.0.0.1:1", "--delay"}, "--delay needs a value"},
        MistakeCase{"unknown", {"--to", "127.0.0.1:1", "--x"}, "unknown option --x"},
        MistakeCase{"negative_delay",
                    {"--to", "127.0.0.1:1", "--delay", "-1"},
                    "--delay must be a number of milliseconds of at least 0"},
        MistakeCase{"jitter_in_seconds",
                    {"--to", "127.0.0.1:1", "--jitter-down", "5s"},
                    "--jitter-down must be a number of milliseconds of at least 0"},
        MistakeCase{"fractional_seed",
                    {"--to", "127.0.0.1:1", "--seed", "1.5"},
                    "--seed must be a whole number of at least 0"}),
    test::CaseName());

}  // namespace
}  // namespace velorin::tools
