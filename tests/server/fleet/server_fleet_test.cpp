// The server program with the fleet manager's sidecar named in its
// environment: a working sidecar is told Ready, Health and Shutdown in that
// order; a failing, missing or misnamed one is logged while the world serves
// and stops as ever.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file.h"
#include "server/fleet/fleet_handshake.h"
#include "server/health_check/health_check.h"
#include "tests/client/test_log.h"
#include "tests/server/child_process.h"
#include "tests/server/fleet/stand_in_sidecar.h"
#include "tests/server/server_test_util.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace velorin::server {
namespace {

using test::StandInSidecar;
using test::WaitUntil;

// Sets an environment variable for the lifetime of the object.
class ScopedVariable {
  public:
    // The name is kept as a pointer, so its text must outlive the object. The last argument of
    // setenv, 1, replaces a value that is already there.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() { unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
};

enum class Sidecar { kWorking, kFailing, kMissing, kMisnamed };

struct SidecarCase {
    const char* name;
    friend void PrintTo(const SidecarCase& c, std::ostream* os) { *os << c.name; }
    Sidecar sidecar;
    // The log line the server writes about it, with {port} for the sidecar's port.
    std::string line;
};

class ServerFleetTest : public testing::TestWithParam<SidecarCase> {};

// The marker "{port}" is six characters long. With port 40123, "fleet: told the SDK on port {port}
// Ready" names port 40123; a text without the marker, as in the Misnamed case, comes back
// unchanged.
std::string WithPort(std::string text, int port) {
    const auto at = text.find("{port}");
    return at == std::string::npos ? text : text.replace(at, 6, std::to_string(port));
}

TEST_P(ServerFleetTest, TheWorldServesAndStopsWhateverTheSidecarDoes) {
    const SidecarCase& c = GetParam();
    // Optional, so that the Missing case can end the sidecar before the server starts while the
    // port number it had stays known.
    auto sidecar = std::make_optional<StandInSidecar>();
    const int sidecar_port = sidecar->Port();
    if (c.sidecar == Sidecar::kFailing) {
        for (const char* path : {"/ready", "/health", "/shutdown", "/v1beta1/counters/players"}) {
            sidecar->Answer(path, 500);
        }
    } else if (c.sidecar == Sidecar::kMissing) {
        // Destroying the sidecar closes its listener, so a connection to sidecar_port is refused,
        // which the expected log line names.
        sidecar.reset();
    }
    // The variable has to be set before the child starts, since a process gets its environment at
    // its start. "sdk" stands where a number belongs in the Misnamed case.
    const ScopedVariable variable(
        kSdkPortVariable, c.sidecar == Sidecar::kMisnamed ? "sdk" : std::to_string(sidecar_port));
    const test::TempDir work;
    const std::string world =
        std::filesystem::absolute(vessa::file::FindFile("asset/json/server_world.json")).string();
    test::ChildProcess server(
        {VELORIN_SERVER_PATH, "--insecure", "--address", "127.0.0.1:0", "--world", world},
        work.Path(), work.Path() / "output.txt");
    // The server is given port 0 and so gets a free port from the system; the health check below
    // needs the real one. A result of 0 means there is none to connect to.
    const int port = test::ListeningPort(server);
    ASSERT_NE(port, 0) << server.Output();
    const std::string line = WithPort(c.line, sidecar_port);
    ASSERT_TRUE(server.WaitForOutput(line)) << server.Output();
    // The other two cases have no requests to wait for: in Missing the optional is empty and must
    // not be dereferenced, and in Misnamed the server does not know the port.
    if (c.sidecar == Sidecar::kWorking || c.sidecar == Sidecar::kFailing) {
        // Two rounds of the handshake, the first and a later one.
        const char* repeated = c.sidecar == Sidecar::kWorking ? "POST /health" : "POST /ready";
        ASSERT_TRUE(WaitUntil([&] { return sidecar->Count(repeated) >= 2; })) << server.Output();
    }
    HealthCheckOptions health;
    health.address = "127.0.0.1:" + std::to_string(port);
    health.insecure = true;
    // Asking the game's own port shows that the world is served whatever became of the handshake.
    EXPECT_EQ(CheckHealth(health).line, health.address + ": SERVING");

    server.Signal(SIGTERM);
    // The exit is awaited before the output and the requests are read, so that both hold what the
    // server did while stopping.
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    const std::string output = server.Output();
    EXPECT_NE(output.find("stopped in"), std::string::npos) << output;
    if (c.sidecar == Sidecar::kWorking) {
        const auto requests = sidecar->Requests();
        EXPECT_EQ(requests.front(), "POST /ready {}");
        EXPECT_EQ(requests.back(), "POST /shutdown {}");
        EXPECT_GT(output.find("fleet: told the SDK Shutdown"), output.find("stopped in")) << output;
    }
    if (c.sidecar == Sidecar::kFailing) {
        // A Ready that is refused is tried again and no Health follows it, yet Shutdown is still
        // told, as the last request.
        EXPECT_EQ(sidecar->Count("POST /health"), 0u);
        EXPECT_EQ(sidecar->Requests().back(), "POST /shutdown {}");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sidecars, ServerFleetTest,
    testing::Values(
        SidecarCase{"Working", Sidecar::kWorking, "fleet: told the SDK on port {port} Ready"},
        SidecarCase{"Failing", Sidecar::kFailing,
                    "fleet: the SDK on port {port} did not take Ready: HTTP 500"},
        SidecarCase{"Missing", Sidecar::kMissing,
                    "fleet: the SDK on port {port} did not take Ready: cannot connect: Connection "
                    "refused"},
        SidecarCase{"Misnamed", Sidecar::kMisnamed,
                    "fleet: AGONES_SDK_HTTP_PORT=\"sdk\" is no port; the fleet manager is not "
                    "told anything"}),
    test::CaseName());

}  // namespace
}  // namespace velorin::server
