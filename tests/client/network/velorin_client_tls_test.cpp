/*
 * Plays the client against a TLS server in the same process and checks which root certificate it
 * accepts, and what happens when the handshake cannot succeed. The fixture makes certificates,
 * starts a server with them and moves to a working directory of its own, where a test writes
 * asset/txt/cert.pem or leaves it out. That file must exist before the client is made, since the
 * client's constructor looks it up relative to the current directory. The ping answer is likewise
 * set on the service before the client asks. Failures of the connection show up as return values
 * and a lost connection, while a missing root file is an exception.
 */
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "client/network/velorin_client.h"
#include "rules/vector_math.h"
#include "tests/client/client_test_util.h"
#include "tests/client/test_certificates.h"
#include "tests/client/test_log.h"
#include "tests/client/test_server.h"
#include "tests/support/fresh_process.h"
#include "tests/support/temp_dir.h"

namespace velorin {
namespace {

using test::MakeCharacter;
using test::MakeParameter;
using test::MakeSnapshot;
using test::ScopedWorkingDirectory;
using test::TempDir;

// With this variable set the client does not need asset/txt/cert.pem, so a value inherited from
// the caller's environment would keep the missing-file test from seeing its exception.
constexpr char kRootsVariable[] = "GRPC_DEFAULT_SSL_ROOTS_FILE_PATH";

// The options keep their default of not asking for a client certificate, so only the server has to
// prove who it is.
std::shared_ptr<grpc::ServerCredentials> ServerCredentials(const test::TestCertificates& c) {
    grpc::SslServerCredentialsOptions options;
    options.pem_key_cert_pairs.push_back({c.server_key_pem, c.server_certificate_pem});
    return grpc::SslServerCredentials(options);
}

// A TLS server with a throwaway authority, a working directory of the test's own
// and GRPC_DEFAULT_SSL_ROOTS_FILE_PATH unset unless a test sets it.
class VelorinClientTlsTest : public testing::Test {
  protected:
    VelorinClientTlsTest()
        : certificates_(test::MakeTestCertificates(keys_.Path())),
          server_(ServerCredentials(certificates_)),
          cwd_(work_.Path()) {
        // The value is copied into a string before unsetenv, because the pointer from getenv need
        // not stay valid once the environment changes.
        if (const char* value = std::getenv(kRootsVariable)) {
            saved_roots_ = value;
        }
        unsetenv(kRootsVariable);
    }
    // The environment belongs to the whole process, so the variable goes back to what it was
    // before the next test runs.
    ~VelorinClientTlsTest() override {
        if (saved_roots_) {
            setenv(kRootsVariable, saved_roots_->c_str(), 1);
        } else {
            unsetenv(kRootsVariable);
        }
    }

    std::string LocalhostAddress() const { return "localhost:" + std::to_string(server_.Port()); }

    // Members are built in this order whatever the initializer list says: the key directory before
    // the certificates made in it, those before the server that presents them, and work_ before
    // cwd_, which needs its path. Destruction runs backwards, so cwd_ goes before the directory it
    // points to.
    TempDir keys_{"velorin-keys"};
    test::TestCertificates certificates_;
    test::TestServer server_;
    TempDir work_{"velorin-work"};
    ScopedWorkingDirectory cwd_;
    // Empty means the variable was not set at all, which the destructor must tell apart from a
    // variable set to an empty text.
    std::optional<std::string> saved_roots_;
};

TEST_F(VelorinClientTlsTest, PlaysAGameRoundOverTls) {
    work_.WriteFile("asset/txt/cert.pem", certificates_.ca_pem);
    auto& service = server_.Service();
    proto::PingResponse answer;
    answer.set_value(45323);
    answer.set_time(3);
    answer.mutable_player_parameter()->add_color_parameters()->set_name("green");
    service.SetPingAnswer(grpc::Status::OK, answer);

    // Here the address comes from the parameter and the first argument is empty; the other tests
    // pass the address as the first argument and leave the parameter's empty.
    VelorinClient client("", MakeParameter(LocalhostAddress(), true));
    EXPECT_EQ(client.Ping(45323), 45323);
    EXPECT_EQ(client.GetColorParameters().size(), 1u);
    ASSERT_TRUE(client.CreateCharacter("me", MakeVector3(0, 1, 0)));
    const auto me = MakeCharacter("me", 5, MakeVector3(0, 0, 11));
    service.PushSnapshot(MakeSnapshot(4, {me}));
    // The client answers the pushed snapshot with a report of its own character. Comparing
    // serialized bytes catches a change in any field of the body.
    const auto reports = service.WaitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].name(), "me");
    EXPECT_EQ(reports[0].physic().SerializeAsString(), me.physic().SerializeAsString());
    EXPECT_EQ(client.GetWorld().GetCharacter("me").SerializeAsString(), me.SerializeAsString());
    // The update request carries the server address as its name, in the form the client was given
    // it.
    EXPECT_EQ(service.WaitForUpdateRequests(1)[0].name(), LocalhostAddress());
    EXPECT_TRUE(client.IsConnected());
}

TEST_F(VelorinClientTlsTest, IpAddressTargetIsVerifiedToo) {
    work_.WriteFile("asset/txt/cert.pem", certificates_.ca_pem);
    proto::PingResponse answer;
    // An answer other than the 45323 sent tells the server's value from an echo of the request.
    answer.set_value(1);
    server_.Service().SetPingAnswer(grpc::Status::OK, answer);
    VelorinClient client(server_.Address(), MakeParameter("", true));
    EXPECT_EQ(client.Ping(45323), 1);
}

TEST_F(VelorinClientTlsTest, MissingRootCertificateFileThrows) {
    try {
        // The constructor itself must throw; no call on the client is needed to notice the missing
        // file.
        VelorinClient client(server_.Address(), MakeParameter("", true));
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not find any element: [asset/txt/cert.pem].");
    }
    EXPECT_TRUE(server_.Service().WaitForUpdateRequests(0).empty());
}

TEST(VelorinClientTlsRootsTest, RootsVariableReplacesTheFileLookup) {
    // gRPC reads the file the variable names once per process, at its first use
    // of default roots, and keeps what it read: only a fresh process shows the
    // variable at work whatever ran before.
    test::ExpectInFreshProcess([]() -> std::string {
        TempDir keys{"velorin-keys"};
        const auto certificates = test::MakeTestCertificates(keys.Path());
        test::TestServer server(ServerCredentials(certificates));
        proto::PingResponse answer;
        answer.set_value(9);
        server.Service().SetPingAnswer(grpc::Status::OK, answer);
        // No "asset/txt/cert.pem" anywhere: only gRPC's own lookup of the
        // variable can make the handshake succeed.
        TempDir work{"velorin-work"};
        ScopedWorkingDirectory cwd(work.Path());
        // Set before the client exists, and never undone because it changes only the fresh
        // process.
        setenv(kRootsVariable, certificates.ca_file.c_str(), 1);
        try {
            VelorinClient client("localhost:" + std::to_string(server.Port()),
                                 MakeParameter("", true));
            const std::int32_t value = client.Ping(45323);
            return value == 9 ? "" : "Ping answered " + std::to_string(value);
        } catch (const std::exception& e) {
            return std::string("the client threw: ") + e.what();
        }
    });
}

TEST_F(VelorinClientTlsTest, ServerOfAnotherAuthorityIsRefusedWithoutThrowing) {
    // A second directory keeps the other authority's files apart from those of the server's own.
    TempDir other;
    work_.WriteFile("asset/txt/cert.pem",
                    test::MakeTestCertificates(other.Path(), "Someone Else").ca_pem);
    // Taken before the client is made, so the failed ping is certain to fall after the mark.
    test::LogMark log;
    VelorinClient client(LocalhostAddress(), MakeParameter("", true));
    EXPECT_EQ(client.Ping(45323), 0);
    EXPECT_FALSE(client.CreateCharacter("me", MakeVector3(1, 0, 0)));
    // The connection is given up in its own time, not by the calls above, so the test waits for
    // it.
    EXPECT_TRUE(test::WaitUntil([&] { return !client.IsConnected(); }));
    EXPECT_EQ(log.StartingWith("Ping failed: ").size(), 1u);
    // The handshake fails before any request is delivered, so the service has not seen the ping.
    EXPECT_TRUE(server_.Service().PingRequests().empty());
}

TEST_F(VelorinClientTlsTest, PlainClientCannotTalkToTheTlsServer) {
    // No asset/txt/cert.pem is written here and the constructor still succeeds: the file is needed
    // only with TLS on.
    VelorinClient client(server_.Address(), MakeParameter("", false));
    EXPECT_EQ(client.Ping(45323), 0);
    EXPECT_TRUE(test::WaitUntil([&] { return !client.IsConnected(); }));
}

}  // namespace
}  // namespace velorin
