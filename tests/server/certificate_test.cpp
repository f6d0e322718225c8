// scripts/make-certs.sh, run in a copy of the tree of its own: the certificate it
// makes is good for the names players connect by, and the authority's key stays
// out of the server's files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "proto/velorin_service.grpc.pb.h"
#include "server/game_server.h"
#include "server/server_files.h"
#include "tests/server/child_process.h"
#include "tests/server/server_test_util.h"
#include "tests/support/temp_dir.h"

namespace velorin::server {
namespace {

class MakeCertsTest : public testing::Test {
  protected:
    // Runs the script with arguments; its exit code.
    int MakeCerts(std::vector<std::string> arguments) {
        const auto script = tree_.Path() / "scripts" / "make-certs.sh";
        if (!std::filesystem::exists(script)) {
            std::filesystem::create_directories(script.parent_path());
            std::filesystem::copy_file(std::filesystem::current_path() / "scripts/make-certs.sh",
                                       script);
        }
        std::string command = "HOME='" + (tree_.Path() / "home").string() +
                              "' XDG_DATA_HOME= VELORIN_CA_DIR= bash '" + script.string() + "'";
        for (const auto& argument : arguments) command += " '" + argument + "'";
        command += " >'" + (tree_.Path() / "make-certs.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path Asset(const std::string& relative) const {
        return tree_.Path() / "asset" / relative;
    }
    // Whether a TLS client that trusts the made authority and dials `name`
    // reaches a server with the made certificate.
    bool ConnectsAs(const std::string& name) {
        test::CapturedLog log;
        GameServerOptions options;
        options.address = "127.0.0.1:0";
        options.tick_automatically = false;
        options.credentials =
            MakeServerCredentials(Asset("tls/server.pem"), Asset("tls/server.key"));
        GameServer server(test::SmallWorld(), options, log.Logger());
        grpc::SslCredentialsOptions trust;
        trust.pem_root_certs = test::ReadFile(Asset("txt/cert.pem"));
        grpc::ChannelArguments arguments;
        arguments.SetSslTargetNameOverride(name);
        arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        auto stub = proto::VelorinService::NewStub(grpc::CreateCustomChannel(
            "127.0.0.1:" + std::to_string(server.Port()), grpc::SslCredentials(trust), arguments));
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        proto::PingRequest request;
        request.set_value(1);
        proto::PingResponse response;
        return stub->Ping(&context, request, &response).ok();
    }

    test::TempDir tree_{"velorin-certs"};
};

TEST_F(MakeCertsTest, CertificateCoversTheMachineAndTheNamesGiven) {
    ASSERT_EQ(MakeCerts({"game.example"}), 0) << test::ReadFile(tree_.Path() / "make-certs.txt");
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    EXPECT_TRUE(ConnectsAs("localhost"));
    EXPECT_TRUE(ConnectsAs(host));
    EXPECT_TRUE(ConnectsAs("game.example"));
    EXPECT_FALSE(ConnectsAs("elsewhere.example"));
    // Asked for another name, it makes the server's certificate again.
    ASSERT_EQ(MakeCerts({"elsewhere.example"}), 0);
    EXPECT_TRUE(ConnectsAs("elsewhere.example"));
}

TEST_F(MakeCertsTest, AuthoritysKeyIsNotAmongTheServersFiles) {
    // A set made before kept the authority's key beside the server's.
    std::filesystem::create_directories(Asset("tls"));
    ASSERT_EQ(MakeCerts({}), 0) << test::ReadFile(tree_.Path() / "make-certs.txt");
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(tree_.Path() / "asset")) {
        if (entry.is_regular_file() && entry.path() != Asset("tls/server.key")) {
            EXPECT_EQ(test::ReadFile(entry.path()).find("PRIVATE KEY"), std::string::npos)
                << entry.path();
        }
    }
    const auto key = tree_.Path() / "home/.local/share/velorin/ca/ca.key";
    ASSERT_TRUE(std::filesystem::exists(key));
    struct stat info {};
    ASSERT_EQ(stat(key.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The old place is emptied when an older set still has a key there.
    std::filesystem::copy_file(key, Asset("tls/ca.key"));
    ASSERT_EQ(MakeCerts({}), 0);
    EXPECT_FALSE(std::filesystem::exists(Asset("tls/ca.key")));
    EXPECT_TRUE(ConnectsAs("localhost"));
}

}  // namespace
}  // namespace velorin::server
