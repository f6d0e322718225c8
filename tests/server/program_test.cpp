// The velorin-server and velorin-bot programs, started as a player would start
// them, each in an empty working directory of its own.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <google/protobuf/util/json_util.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "client/network/velorin_client.h"
#include "engine/file.h"
#include "rules/vector_math.h"
#include "server/game_server.h"
#include "tests/client/client_test_util.h"
#include "tests/client/test_certificates.h"
#include "tests/client/test_log.h"
#include "tests/server/child_process.h"
#include "tests/server/server_test_util.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace velorin::server {
namespace {

using test::ChildProcess;
using test::TempDir;
using test::WaitUntil;

// gRPC takes its default root certificates from the file this variable names. A value set on the
// developer's machine could give a client other roots than the ones a test lays out.
constexpr char kRootsVariable[] = "GRPC_DEFAULT_SSL_ROOTS_FILE_PATH";

// Absolute, because the programs run in a directory of their own, where a path relative to the
// test's directory would lead nowhere.
std::string WorldPath() {
    return std::filesystem::absolute(vessa::file::FindFile("asset/json/server_world.json"))
        .string();
}

// Starts programs with their working directory and their output kept in two separate directories,
// so that the output file never shows up where the program looks for its assets. The process
// objects are locals of the tests and so are gone before the directories are.
class ProgramTest : public testing::Test {
  protected:
    std::unique_ptr<ChildProcess> Run(const std::string& program,
                                      const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // The output file has the same name on each call. A test that needs two programs running
        // at once must give the second a file of its own, as SecondServerOnABusyPortFails does.
        return std::make_unique<ChildProcess>(command, work_.Path(), output_.Path() / "output.txt",
                                              std::vector<std::string>{kRootsVariable});
    }
    // A velorin-server with the game's world on a port the system chooses, with
    // arguments added; port is where it listens (0 when it did not start).
    std::unique_ptr<ChildProcess> StartServer(const std::vector<std::string>& arguments,
                                              int& port) {
        // With port 0 the system picks a free port, so servers of tests running side by side don't
        // collide. The real port is known only once the program is listening, which is why it is
        // asked for below.
        std::vector<std::string> all = {"--address", "127.0.0.1:0", "--world", WorldPath()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto server = Run(VELORIN_SERVER_PATH, all);
        port = test::ListeningPort(*server);
        // An ASSERT can't be used in a function that returns a value, so this only records the
        // failure. Callers check port themselves before they connect.
        EXPECT_NE(port, 0) << server->Output();
        return server;
    }
    TempDir work_{"velorin-work"};
    TempDir output_{"velorin-output"};
};

// The parameter is the number of the signal sent to the server, so the same shutdown is checked
// for each signal in the list below.
class ServerSignalTest : public ProgramTest, public testing::WithParamInterface<int> {};

// As an orchestrator sees it: healthy while it runs; on the signal unhealthy,
// no new characters, every stream ended, and gone within a few seconds.
TEST_P(ServerSignalTest, ServerStopsGracefully) {
    int port = 0;
    auto server = StartServer({"--insecure"}, port);
    ASSERT_NE(port, 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    VelorinClient client(address, test::MakeParameter(address, false));
    EXPECT_EQ(client.Ping(45323), 45323);
    EXPECT_TRUE(client.CreateCharacter("zoe", MakeVector3(0, 1, 0)));
    // Waits for the character to arrive in the client's own world, which shows that frames are
    // flowing before the signal is sent. The check at the end that the client is no longer
    // connected would otherwise prove little.
    EXPECT_TRUE(WaitUntil([&] { return client.GetWorld().GetCharacter("zoe").name() == "zoe"; }));
    auto health = grpc::health::v1::Health::NewStub(
        grpc::CreateChannel(address, grpc::InsecureChannelCredentials()));
    {
        grpc::ClientContext context;
        grpc::health::v1::HealthCheckResponse response;
        ASSERT_TRUE(health->Check(&context, {}, &response).ok());
        EXPECT_EQ(response.status(), grpc::health::v1::HealthCheckResponse::SERVING);
    }
    // A ClientContext serves one call only, so the watch has its own, and it must outlive the
    // stream that uses it.
    grpc::ClientContext watch_context;
    auto watch = health->Watch(&watch_context, {});
    grpc::health::v1::HealthCheckResponse watched;
    // A health watch first sends the present status and then each change. Reading SERVING here,
    // before the signal, makes the next Read wait for the change.
    ASSERT_TRUE(watch->Read(&watched));
    EXPECT_EQ(watched.status(), grpc::health::v1::HealthCheckResponse::SERVING);

    server->Signal(GetParam());
    // Blocks until the status changes. The server has to send this while it is still shutting
    // down: if it dropped its streams first, Read would return false and the test would stop here.
    ASSERT_TRUE(watch->Read(&watched));
    EXPECT_EQ(watched.status(), grpc::health::v1::HealthCheckResponse::NOT_SERVING);
    // Exit code 0 shows that the program handled the signal and returned by itself; a process
    // killed by a signal is reported as 128 plus its number, as the SIGKILL test below expects.
    EXPECT_EQ(server->WaitForExit(std::chrono::seconds(10)), 0) << server->Output();
    // The client's stream ends with the server.
    EXPECT_TRUE(WaitUntil([&] { return !client.IsConnected(); }));
    // Read after the exit, so that the last lines the server wrote while stopping are there too.
    const std::string output = server->Output();
    EXPECT_NE(output.find("join: zoe from "), std::string::npos) << output;
    EXPECT_NE(output.find("stopping on"), std::string::npos) << output;
    EXPECT_NE(output.find("stopped in"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerSignalTest, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& signal_info) {
                             // Test names may hold only letters, digits and underscores, and words
                             // tell the two signals apart better than numbers do.
                             return signal_info.param == SIGINT ? std::string("Interrupt")
                                                                : std::string("Terminate");
                         });

// One run of a program that should end by itself: what to start it with, the exit code it must
// give and a piece of text its output must contain.
struct CommandCase {
    const char* name;
    // Makes a failing test print the case's name instead of the raw bytes of the struct.
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
    const char* program;
    std::vector<std::string> arguments;
    // In the table, 0 is for help, 2 for a command line the program can't accept, and 1 for a good
    // command line whose start then fails, such as a missing file or an address it can't listen
    // on.
    int exit_code;
    std::string output;
};

class CommandLineTest : public ProgramTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(CommandLineTest, FailsWithAClearMessage) {
    const CommandCase& c = GetParam();
    std::vector<std::string> arguments;
    for (const auto& argument : c.arguments) {
        // The table is built before the tests run, so it holds the word WORLD and the real path is
        // looked up here. Only an argument that is exactly WORLD is replaced.
        arguments.push_back(argument == "WORLD" ? WorldPath() : argument);
    }
    auto program = Run(c.program, arguments);
    EXPECT_EQ(program->WaitForExit(), c.exit_code);
    EXPECT_NE(program->Output().find(c.output), std::string::npos) << program->Output();
}

// Each case gives all that the program needs except the one thing under test, so that no other
// error can come first: ServerWithoutWorld passes --insecure so as not to need a certificate. The
// cases about default files count on the working directory being empty, since their relative asset
// paths must not be found.
INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLineTest,
    testing::Values(
        CommandCase{"ServerHelp", VELORIN_SERVER_PATH, {"--help"}, 0, "usage: velorin-server"},
        CommandCase{"ServerUnknownOption",
                    VELORIN_SERVER_PATH,
                    {"--bogus"},
                    2,
                    "velorin-server: unknown option --bogus\nusage: "},
        CommandCase{"ServerAddressWithoutValue",
                    VELORIN_SERVER_PATH,
                    {"--address"},
                    2,
                    "--address needs a value"},
        CommandCase{"ServerWithoutWorld",
                    VELORIN_SERVER_PATH,
                    {"--insecure"},
                    1,
                    "velorin-server: no world file: asset/json/server_world.json not found"},
        CommandCase{"ServerMissingWorld",
                    VELORIN_SERVER_PATH,
                    {"--insecure", "--world", "/nonexistent/world.json"},
                    1,
                    "Couldn't open world file: /nonexistent/world.json"},
        CommandCase{"ServerOnAUnixSocket",
                    VELORIN_SERVER_PATH,
                    {"--insecure", "--world", "WORLD", "--address", "unix:/tmp/velorin.sock"},
                    1,
                    "velorin-server: could not listen on unix:/tmp/velorin.sock: clients on a "
                    "Unix socket cannot be told apart"},
        CommandCase{"ServerMetricsWithoutValue",
                    VELORIN_SERVER_PATH,
                    {"--metrics"},
                    2,
                    "--metrics needs a value"},
        // 192.0.2.1 (TEST-NET-1) is an address of no machine.
        CommandCase{"ServerMetricsOnAnotherMachinesAddress",
                    VELORIN_SERVER_PATH,
                    {"--insecure", "--world", "WORLD", "--address", "127.0.0.1:0", "--metrics",
                     "192.0.2.1:9100"},
                    1,
                    "velorin-server: could not serve metrics on 192.0.2.1:9100"},
        CommandCase{"ServerWithoutCertificate",
                    VELORIN_SERVER_PATH,
                    {"--world", "WORLD"},
                    1,
                    "velorin-server: no TLS certificate: asset/tls/server.pem not found "
                    "(scripts/make-certs.sh makes one; --insecure serves without TLS)"},
        CommandCase{"ServerMissingCertificate",
                    VELORIN_SERVER_PATH,
                    {"--world", "WORLD", "--certificate", "/nonexistent/server.pem", "--key",
                     "/nonexistent/server.key"},
                    1,
                    "cannot read the TLS certificate /nonexistent/server.pem"},
        CommandCase{"BotHelp", VELORIN_BOT_PATH, {"--help"}, 0, "usage: velorin-bot"},
        CommandCase{"BotWithoutServer",
                    VELORIN_BOT_PATH,
                    {"--count", "2"},
                    2,
                    "velorin-bot: --server HOST:PORT is needed"},
        CommandCase{"BotNoBots",
                    VELORIN_BOT_PATH,
                    {"--server", "localhost:1", "--count", "0"},
                    2,
                    "--count needs a whole number from 1 to 1000"},
        CommandCase{"BotNegativeTime",
                    VELORIN_BOT_PATH,
                    {"--server", "localhost:1", "--seconds", "-1"},
                    2,
                    "--seconds needs 0 or more"},
        CommandCase{"BotRecordsManyBots",
                    VELORIN_BOT_PATH,
                    {"--server", "localhost:1", "--count", "2", "--record", "world.jsonl"},
                    2,
                    "--record records one bot: use it with --count 1"},
        CommandCase{"BotWithoutRoots",
                    VELORIN_BOT_PATH,
                    {"--server", "localhost:1"},
                    1,
                    "velorin-bot: Could not find any element: [asset/txt/cert.pem]."}),
    test::CaseName());

// The first server must stay alive to the end of the test, since it is what holds the port.
TEST_F(ProgramTest, SecondServerOnABusyPortFails) {
    int port = 0;
    auto first = StartServer({"--insecure"}, port);
    ASSERT_NE(port, 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    // Built without Run and StartServer: it needs the exact address the first server got, and an
    // output file that the first, still running, isn't writing to.
    ChildProcess second(
        {VELORIN_SERVER_PATH, "--insecure", "--address", address, "--world", WorldPath()},
        work_.Path(), output_.Path() / "second.txt");
    EXPECT_EQ(second.WaitForExit(), 1);
    EXPECT_NE(second.Output().find("velorin-server: could not listen on " + address),
              std::string::npos)
        << second.Output();
}

TEST_F(ProgramTest, ServerUsesTheCertificateItIsGiven) {
    const auto certificates = test::MakeTestCertificates(output_.Path());
    int port = 0;
    // Started before the working directory changes below, because WorldPath resolves its path
    // against the directory the test is in at that moment.
    auto server = StartServer({"--certificate", (output_.Path() / "server.pem").string(), "--key",
                               (output_.Path() / "server.key").string()},
                              port);
    ASSERT_NE(port, 0);
    EXPECT_TRUE(server->WaitForOutput("(TLS)"));
    // The client trusts the authority it finds as "asset/txt/cert.pem".
    work_.WriteFile("asset/txt/cert.pem", certificates.ca_pem);
    // The client runs inside the test's own process, so this process has to move to where cert.pem
    // lies and drop the roots variable before the client is made.
    test::ScopedWorkingDirectory cwd(work_.Path());
    const test::ScopedUnsetVariable roots(kRootsVariable);
    // By name and not by number, because a TLS client checks that the certificate covers the host
    // it was told to connect to.
    const std::string address = "localhost:" + std::to_string(port);
    VelorinClient client(address, test::MakeParameter(address, true));
    // The ping can be answered only once the TLS handshake has succeeded, so it proves that the
    // client accepted the server's certificate.
    EXPECT_EQ(client.Ping(45323), 45323);
}

// Runs the server inside the test process and only the bots as programs, so a test can compare
// what a bot prints with the server's own log and world.
class BotProgramTest : public ProgramTest {
  protected:
    // The timeout, in seconds, is how long a character may go without a report before the server
    // removes it. It is set in the world before the server takes it over.
    void Start(double disconnection_timeout = 10) {
        WorldFile world = test::PlayWorld();
        world.mutable_world()->mutable_player_parameter()->set_disconnection_timeout(
            disconnection_timeout);
        GameServerOptions options;
        options.address = "127.0.0.1:0";
        server_ = std::make_unique<GameServer>(std::move(world), options, log_.Logger());
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(server_->Port()); }

    // Declared before the server, and so destroyed after it, because the server logs through it
    // until it is gone.
    test::CapturedLog log_;
    std::unique_ptr<GameServer> server_;
};

// What a bot says of its game when it ends.
struct BotSummary {
    int lives = 0;
    int deaths = 0;
    int victories = 0;
};

// Finds the bot's closing line, so that "velorin-bot: tb-1: 3 lives, 2 deaths, 0 victories" gives
// 3, 2 and 0. The colon after the name keeps tb-1 from matching tb-10. Returns nothing when the
// line is missing or doesn't hold all three numbers.
std::optional<BotSummary> SummaryOf(const std::string& output, const std::string& name) {
    const std::string prefix = "velorin-bot: " + name + ": ";
    const std::size_t at = output.find(prefix);
    if (at == std::string::npos) return std::nullopt;
    BotSummary summary;
    // sscanf returns how many numbers it filled in, so anything but 3 means the line had another
    // form. The word after the last number isn't checked by this.
    if (std::sscanf(output.c_str() + at + prefix.size(), "%d lives, %d deaths, %d victories",
                    &summary.lives, &summary.deaths, &summary.victories) != 3) {
        return std::nullopt;
    }
    return summary;
}

TEST_F(BotProgramTest, BotsPlayForTheirSecondsAndExit) {
    Start();
    // With a count of 2, the name tb becomes tb-1 and tb-2, the names looked for below.
    auto bots = Run(VELORIN_BOT_PATH, {"--server", Address(), "--insecure", "--count", "2",
                                       "--name", "tb", "--seconds", "3"});
    EXPECT_EQ(bots->WaitForExit(std::chrono::seconds(60)), 0) << bots->Output();
    const std::string output = bots->Output();
    // On the small planet both bots may walk to the same berry, and the one
    // that touches the other first eats it: the eaten one comes back. Every
    // life is a join, and every life but the last has ended.
    for (const std::string name : {"tb-1", "tb-2"}) {
        const std::optional<BotSummary> summary = SummaryOf(output, name);
        ASSERT_TRUE(summary) << output;
        EXPECT_GE(summary->lives, 1) << output;
        EXPECT_EQ(log_.StartingWith("join: " + name + " from ").size(),
                  static_cast<std::size_t>(summary->lives))
            << output;
        // A bot whose time runs out while it is alive has one life that never ended; one whose
        // time runs out between an end and its next join has none. With 3 lives, both 2 and 3 ends
        // are right.
        const int ended = summary->deaths + summary->victories;
        EXPECT_TRUE(ended == summary->lives - 1 || ended == summary->lives) << output;
    }
}

// --record writes the world the bot's client held after each frame, on the
// play stream and on VelorinService alike: a line of protobuf JSON each, with
// the server's time, the ground, and the bot's own character once it lives.
TEST_F(BotProgramTest, RecordWritesTheWorldAfterEachFrame) {
    Start();
    for (const bool service : {false, true}) {
        // Each run records to its own file, so lines of the first can't be counted for the second.
        const auto path = output_.Path() / (service ? "service.jsonl" : "play.jsonl");
        std::vector<std::string> arguments = {"--server", Address(),  "--insecure",
                                              "--name",   "rec",      "--seconds",
                                              "2",        "--record", path.string()};
        if (service) arguments.push_back("--velorin-service");
        auto bot = Run(VELORIN_BOT_PATH, arguments);
        ASSERT_EQ(bot->WaitForExit(std::chrono::seconds(60)), 0) << bot->Output();
        std::ifstream file(path);
        std::string line;
        int lines = 0;
        int with_the_bot = 0;
        // Below any time the server can send, so the first line passes. Later lines may repeat a
        // time but not go back.
        double last_time = -1.0;
        while (std::getline(file, line)) {
            proto::UpdateResponse world;
            ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(line, &world).ok()) << line;
            EXPECT_GE(world.time(), last_time);
            last_time = world.time();
            EXPECT_TRUE(std::any_of(world.elements().begin(), world.elements().end(),
                                    [](const auto& e) { return e.name() == "earth"; }));
            // Adds 1 for a line that has the bot and 0 for one that doesn't. They are counted, not
            // required on each line, because frames may come before the bot's character does.
            with_the_bot += std::any_of(world.characters().begin(), world.characters().end(),
                                        [](const auto& c) { return c.name() == "rec"; });
            ++lines;
        }
        // About 30 frames a second for 2 s.
        EXPECT_GE(lines, 20) << service;
        // Both minimums are far below the roughly 60 frames expected, which leaves room for a slow
        // start or a busy machine.
        EXPECT_GE(with_the_bot, 10) << service;
    }
}

// SIGKILL gives the bot no chance to take its leave, so the server must notice by itself, in two
// steps: the stream goes when the connection breaks, the character when its reports have been
// missing for the timeout.
TEST_F(BotProgramTest, VanishedBotFreesItsStreamAndLeaves) {
    constexpr double kTimeout = 2.0;
    Start(kTimeout);
    // No --seconds, so the bot doesn't end at a set time before it is killed, and no --count, so
    // its character is called just gone.
    auto bot = Run(VELORIN_BOT_PATH, {"--server", Address(), "--insecure", "--name", "gone"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Both must be seen first: without them, the later waits for no stream and no
            // character could pass before the bot had even joined.
            return server_->StreamCount() == 1 && server_->WithWorld([](GameWorld& w) {
                return w.FindCharacter("gone").has_value();
            });
        },
        std::chrono::seconds(60)));
    bot->Signal(SIGKILL);
    // 128 + 9 = 137 confirms that the signal ended the bot and that it didn't exit earlier for
    // another reason.
    EXPECT_EQ(bot->WaitForExit(), 128 + SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return server_->StreamCount() == 0; }, std::chrono::seconds(30)));
    ASSERT_TRUE(WaitUntil([&] { return !log_.StartingWith("leave: gone").empty(); },
                          std::chrono::seconds(30)));
    // Removed only once the character went without a report for the whole timeout.
    const std::string leave = log_.StartingWith("leave: gone")[0];
    double silent_seconds = 0.0;
    // Takes the length of the silence from the log line itself, so the check doesn't depend on how
    // late the test noticed the removal.
    ASSERT_EQ(std::sscanf(leave.c_str(), "leave: gone (no report for %lf s)", &silent_seconds), 1)
        << leave;
    EXPECT_GE(silent_seconds, kTimeout);
    // The log line alone would not prove the removal, so the world is asked as well.
    EXPECT_FALSE(
        server_->WithWorld([](GameWorld& w) { return w.FindCharacter("gone").has_value(); }));
}

}  // namespace
}  // namespace velorin::server
