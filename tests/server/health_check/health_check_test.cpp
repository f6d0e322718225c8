// The health check against a stand-in health service with a status of the
// test's choosing, against the game server over plain gRPC and TLS, and its
// command line.
#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "server/game_server.h"
#include "server/health_check/health_check.h"
#include "server/transport/health.grpc.pb.h"
#include "tests/client/test_certificates.h"
#include "tests/server/child_process.h"
#include "tests/server/server_test_util.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace velorin::server {
namespace {

using grpc::health::v1::HealthCheckResponse;

// A health service that answers every check with one status.
class StandInHealth final : public grpc::health::v1::Health::Service {
  public:
    explicit StandInHealth(HealthCheckResponse::ServingStatus status) : status_(status) {}
    grpc::Status Check(grpc::ServerContext*, const grpc::health::v1::HealthCheckRequest*,
                       HealthCheckResponse* response) override {
        response->set_status(status_);
        return grpc::Status::OK;
    }

  private:
    HealthCheckResponse::ServingStatus status_;
};

struct StatusCase {
    const char* name;
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
    HealthCheckResponse::ServingStatus status;
    int exit_code;
    std::string word;
};

class HealthStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(HealthStatusTest, OnlyServingPasses) {
    StandInHealth service(GetParam().status);
    int port = 0;
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&service);
    const auto server = builder.BuildAndStart();
    ASSERT_NE(port, 0);
    HealthCheckOptions options;
    options.address = "127.0.0.1:" + std::to_string(port);
    options.insecure = true;
    const HealthCheckResult result = CheckHealth(options);
    EXPECT_EQ(result.exit_code, GetParam().exit_code);
    EXPECT_EQ(result.line, options.address + ": " + GetParam().word);
    server->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, HealthStatusTest,
    testing::Values(StatusCase{"Serving", HealthCheckResponse::SERVING, 0, "SERVING"},
                    StatusCase{"NotServing", HealthCheckResponse::NOT_SERVING, 1, "NOT_SERVING"},
                    StatusCase{"Unknown", HealthCheckResponse::UNKNOWN, 1, "UNKNOWN"},
                    StatusCase{"ServiceUnknown", HealthCheckResponse::SERVICE_UNKNOWN, 1,
                               "SERVICE_UNKNOWN"}),
    test::CaseName());

// The game server on a loopback port, over plain gRPC or TLS.
class GameServerHealthTest : public testing::Test {
  protected:
    void Start(std::shared_ptr<grpc::ServerCredentials> credentials) {
        GameServerOptions options;
        options.address = "127.0.0.1:0";
        options.tick_automatically = false;
        options.credentials = std::move(credentials);
        server_ = std::make_unique<GameServer>(test::SmallWorld(), options, log_.Logger());
        address_ = "127.0.0.1:" + std::to_string(server_->Port());
    }

    test::TempDir directory_;
    test::CapturedLog log_;
    std::unique_ptr<GameServer> server_;
    std::string address_;
};

TEST_F(GameServerHealthTest, TheServerAndTheGameServiceServeAndOtherNamesAreNotFound) {
    Start(nullptr);
    HealthCheckOptions options;
    options.address = address_;
    options.insecure = true;
    for (const std::string service : {"", "proto.VelorinService"}) {
        options.service = service;
        const HealthCheckResult result = CheckHealth(options);
        EXPECT_EQ(result.exit_code, 0) << service;
        EXPECT_EQ(result.line, address_ + ": SERVING") << service;
    }
    options.service = "proto.Elsewhere";
    const HealthCheckResult result = CheckHealth(options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.line.rfind(address_ + ": no answer: NOT_FOUND: ", 0), 0u) << result.line;
}

TEST_F(GameServerHealthTest, OverTlsWithOrWithoutCheckingTheCertificate) {
    const test::TestCertificates certificates = test::MakeTestCertificates(directory_.Path());
    grpc::SslServerCredentialsOptions tls;
    tls.pem_key_cert_pairs.push_back(
        {certificates.server_key_pem, certificates.server_certificate_pem});
    Start(grpc::SslServerCredentials(tls));
    const test::TempDir other_directory;
    const test::TestCertificates other =
        test::MakeTestCertificates(other_directory.Path(), "Another CA");

    struct Case {
        const char* name;
        bool insecure;
        std::string roots;
        int exit_code;
        std::string line_start;
    };
    const std::vector<Case> cases = {
        {"unchecked", false, "", 0, address_ + ": SERVING"},
        {"its authority", false, certificates.ca_file.string(), 0, address_ + ": SERVING"},
        {"another authority", false, other.ca_file.string(), 1,
         address_ + ": no answer: UNAVAILABLE: "},
        {"plain against TLS", true, "", 1, address_ + ": no answer: UNAVAILABLE: "},
    };
    for (const Case& c : cases) {
        HealthCheckOptions options;
        options.address = address_;
        options.insecure = c.insecure;
        options.roots_file = c.roots;
        const HealthCheckResult result = CheckHealth(options);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.name;
        EXPECT_EQ(result.line.rfind(c.line_start, 0), 0u) << c.name << ": " << result.line;
    }
}

TEST(HealthCheckTest, NothingListeningIsNoAnswer) {
    HealthCheckOptions options;
    options.address = "127.0.0.1:1";
    options.insecure = true;
    const HealthCheckResult result = CheckHealth(options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.line.rfind("127.0.0.1:1: no answer: UNAVAILABLE: ", 0), 0u) << result.line;
}

TEST(HealthCheckTest, UnreadableRootsAreAnError) {
    HealthCheckOptions options;
    options.roots_file = "/no/such/roots.pem";
    try {
        CheckHealth(options);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cannot read the roots /no/such/roots.pem");
    }
}

struct ParseCase {
    const char* name;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> arguments;
    std::string address;
    std::string service;
    bool insecure;
    std::string roots;
    long timeout_ms;
};

class HealthCheckOptionsTest : public testing::TestWithParam<ParseCase> {};

TEST_P(HealthCheckOptionsTest, Parses) {
    const ParseCase& c = GetParam();
    const HealthCheckOptions options = ParseHealthCheckOptions(c.arguments);
    EXPECT_EQ(options.address, c.address);
    EXPECT_EQ(options.service, c.service);
    EXPECT_EQ(options.insecure, c.insecure);
    EXPECT_EQ(options.roots_file, c.roots);
    EXPECT_EQ(options.timeout.count(), c.timeout_ms);
    EXPECT_FALSE(options.help);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HealthCheckOptionsTest,
    testing::Values(ParseCase{"Defaults", {}, "127.0.0.1:50051", "", false, "", 3000},
                    ParseCase{"Every",
                              {"--address", "[::1]:6000", "--service", "proto.VelorinService",
                               "--roots", "ca.pem", "--timeout-ms", "250"},
                              "[::1]:6000",
                              "proto.VelorinService",
                              false,
                              "ca.pem",
                              250},
                    ParseCase{"Insecure", {"--insecure"}, "127.0.0.1:50051", "", true, "", 3000}),
    test::CaseName());

struct BadCommandCase {
    const char* name;
    friend void PrintTo(const BadCommandCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> arguments;
    std::string error;
};

class HealthCheckBadOptionsTest : public testing::TestWithParam<BadCommandCase> {};

TEST_P(HealthCheckBadOptionsTest, AreRefused) {
    try {
        ParseHealthCheckOptions(GetParam().arguments);
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(error.what(), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HealthCheckBadOptionsTest,
    testing::Values(
        BadCommandCase{"Unknown", {"--port", "1"}, "unknown option --port"},
        BadCommandCase{"MissingValue", {"--address"}, "--address needs a value"},
        BadCommandCase{"EmptyAddress", {"--address", ""}, "--address needs a value"},
        BadCommandCase{
            "ZeroTimeout", {"--timeout-ms", "0"}, "--timeout-ms needs 1 to 60000, not 0"},
        BadCommandCase{
            "LongTimeout", {"--timeout-ms", "60001"}, "--timeout-ms needs 1 to 60000, not 60001"},
        BadCommandCase{
            "WordTimeout", {"--timeout-ms", "5s"}, "--timeout-ms needs 1 to 60000, not 5s"},
        BadCommandCase{"InsecureWithRoots",
                       {"--insecure", "--roots", "ca.pem"},
                       "--insecure and --roots do not go together"}),
    test::CaseName());

struct ProgramCase {
    const char* name;
    friend void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> arguments;
    int exit_code;
    std::string output_start;
};

class HealthCheckProgramTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(HealthCheckProgramTest, ExitsWithItsCode) {
    const test::TempDir directory;
    std::vector<std::string> arguments = {VELORIN_HEALTH_CHECK_PATH};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    test::ChildProcess program(arguments, directory.Path(), directory.Path() / "output.txt");
    EXPECT_EQ(program.WaitForExit(), GetParam().exit_code);
    EXPECT_EQ(program.Output().rfind(GetParam().output_start, 0), 0u) << program.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HealthCheckProgramTest,
    testing::Values(
        ProgramCase{"Help", {"--help"}, 0, "usage: velorin-health-check "},
        ProgramCase{"BadOption",
                    {"--bogus"},
                    2,
                    "velorin-health-check: unknown option --bogus\nusage: velorin-health-check "},
        ProgramCase{"NoAnswer",
                    {"--address", "127.0.0.1:1", "--insecure"},
                    1,
                    "127.0.0.1:1: no answer: UNAVAILABLE: "},
        ProgramCase{"BadRoots",
                    {"--roots", "/no/such/roots.pem"},
                    1,
                    "velorin-health-check: cannot read the roots /no/such/roots.pem\n"}),
    test::CaseName());

}  // namespace
}  // namespace velorin::server
