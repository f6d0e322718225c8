// The whole client against servers that die, stall or send nonsense: it keeps
// drawing frames, says what it refuses, and finds its way back into the game.
#include <signal.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/file.h"
#include "rules/vector_math.h"
#include "tests/client/client_test_util.h"
#include "tests/client/state/client_driver.h"
#include "tests/client/state/game_world.h"
#include "tests/client/test_log.h"
#include "tests/client/test_server.h"
#include "tests/server/child_process.h"
#include "tests/server/server_test_util.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace velorin::test {
namespace {

namespace fs = std::filesystem;

// Protobuf doubles carry infinities and NaN unchanged, so a server can really send these.
constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN compares unequal to everything, itself included: a check such as x < low or x > high lets it
// through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Steps shared by the tests: into the game from the title screen, given the
// colour button the server's rules name.
class ClientFixture : public testing::Test {
  protected:
    // The client goes before the servers and the directories it plays in.
    void TearDown() override { driver_.reset(); }

    // The client is made on first use, not with the fixture, so a test can first start its server
    // and enter the directory the client is to find its files in.
    ClientDriver& Driver() {
        if (!driver_) driver_ = std::make_unique<ClientDriver>();
        return *driver_;
    }
    // The count runs over the whole test, as log_ is not renewed between steps. To wait for a
    // state entered a second time, pass 2: with 1 the step would be done at once, thanks to the
    // first entry.
    Step Logged(const std::string& text, std::size_t times = 1) {
        return WaitFor(text, [this, text, times] { return log_.Count(text) >= times; });
    }
    // The click 30 pixels left of the "Name" label puts the focus into the text field, which must
    // have it before the text event arrives. The colour must match the drawn button exactly: "Red"
    // from the scripted server, "red" from the real one.
    std::vector<Step> ToPlay(const std::string& colour, std::size_t times = 1) {
        return Script({ClickBeside("Name", -30.0f),
                       {TypeText("me")},
                       ClickText(colour),
                       {Logged("Entered play state", times)}});
    }
    // Waiting for each state's log line before clicking keeps the script from running ahead of the
    // client. The waits use a count of 1 and so suit the first way in; a reconnecting test calls
    // ToPlay itself with a higher count.
    std::vector<Step> FromTitleToPlay(const std::string& colour) {
        return Script({PressKey(SDLK_SPACE),
                       {Logged("Entering server state")},
                       ClickText("SSL enable"),
                       ClickText("Connect"),
                       {Logged("Entering character state")},
                       ToPlay(colour)});
    }

    LogMark log_;
    // As a base class member this would be destroyed after the servers and directories of the
    // derived fixtures, hence the reset in TearDown.
    std::unique_ptr<ClientDriver> driver_;
};

// Against the scripted in-process server.
class ScriptedServerTest : public ClientFixture {
  protected:
    // Runs before the test body, and so before Driver() makes a client that could ping.
    ScriptedServerTest() { service_.SetPingAnswer(grpc::Status::OK, PingAnswer()); }

    // Waits, frames going on, until the client has taken count snapshots (it
    // reports after each).
    Step Taken(std::size_t count) {
        // The count is a total since the server started, not the number of reports since the step
        // began.
        return WaitFor("snapshots taken",
                       [this, count] { return service_.ReportCount() >= count; });
    }
    // A report of the own character with that mass: the snapshot that carried
    // it was taken.
    Step ReportedMass(double mass) {
        // Asks for just as many reports as have already come in, so that the wait does not hold
        // the frame. All reports so far are searched, not the last one alone: the mass must be one
        // that no earlier snapshot gave the player.
        return WaitFor("snapshots taken", [this, mass] {
            for (const auto& report : service_.WaitForReports(service_.ReportCount())) {
                if (report.name() == "me" && report.physic().mass() == mass) {
                    return true;
                }
            }
            return false;
        });
    }

    // The order of these members matters: the parameter file needs the server's address, and the
    // working directory needs the finished game directory. They are destroyed in reverse.
    TestServer server_;
    TestService& service_ = server_.Service();
    GameDirectory directory_{server_.Address()};
    ScopedWorkingDirectory working_directory_{directory_.Path()};
};

// What a hostile server sends, snapshot after snapshot, once the game is on.
struct HostileCase {
    std::string name;
    // The builders number their snapshots from 101 on. The longest case has 30 and ends at 130, so
    // they all stay between the sound snapshots 100 and 200 sent around them.
    int snapshots;
    // Called with 0 to snapshots - 1, when the script reaches the step that sends them.
    std::function<proto::UpdateResponse(int index)> snapshot;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// x serves as the position along one axis and as all three components of position_dt, so a NaN or
// infinite x spoils both. The height stays at a finite 101.
proto::Character Body(const std::string& name, double x, double radius, double mass) {
    proto::Character character = MakeCharacter(name, mass, MakeVector3(x, 101, 0));
    character.mutable_physic()->set_radius(radius);
    *character.mutable_physic()->mutable_position_dt() = MakeVector3(x, x, x);
    return character;
}

// Lies at the height of the berries in Ground(), with a radius of the case's choosing.
proto::Element Lump(const std::string& name, double x, double radius) {
    proto::Element element = MakeElement(name, MakeVector3(x, 100.5, 0));
    element.mutable_physic()->set_radius(radius);
    return element;
}

// The list is built on the first call, so it is complete whenever googletest asks for the
// parameters of the suite below.
const std::vector<HostileCase>& HostileCases() {
    static const std::vector<HostileCase> cases = {
        {"NotANumberBodies", 5,
         [](int i) {
             // The player's own character is hit too: two of its coordinates are NaN, while its
             // name and mass stay sound.
             proto::Character me = Me(10);
             *me.mutable_physic()->mutable_position() = MakeVector3(kNaN, 101, kNaN);
             return MakeSnapshot(101 + i, {me, Body("nan", kNaN, kNaN, kNaN)},
                                 {Ground()[0], Lump("nan", kNaN, kNaN)});
         }},
        {"InfiniteBodies", 5,
         [](int i) {
             // Infinities of both signs matter because a difference such as inf - inf turns into
             // NaN.
             return MakeSnapshot(101 + i, {Me(10), Body("far", kInf, kInf, kInf)},
                                 {Ground()[0], Lump("far", -kInf, kInf)});
         }},
        {"NegativeAndHugeRadii", 5,
         [](int i) {
             // 1e300 is a finite double, but its square overflows to infinity, and it does not fit
             // a float. Squaring a radius of -5 gives 25, which hides the sign.
             return MakeSnapshot(101 + i,
                                 {Me(10), Body("small", 2, -5, 3), Body("huge", 4, 1e300, 1e300)},
                                 {Ground()[0], Lump("hole", 1, -1e300), Lump("sun", 2, 1e300)});
         }},
        {"AHundredThousandElements", 2,
         [](int i) {
             // Names and positions only: the largest world that still fits in
             // a message the client accepts.
             proto::UpdateResponse snapshot = MakeSnapshot(101 + i, {Me(10)}, {Ground()[0]});
             for (int k = 0; k < 100'000; ++k) {
                 proto::Element& element = *snapshot.add_elements();
                 element.set_name(std::to_string(k));
                 // Spreads the elements along a circle of radius 101, one above the earth's
                 // surface. The last angle is 99.999, so the ring is gone round almost 16 times.
                 const double angle = k * 0.001;
                 *element.mutable_physic()->mutable_position() =
                     MakeVector3(101 * std::cos(angle), 101 * std::sin(angle), 0);
             }
             return snapshot;
         }},
        {"EmptyAndLongNames", 5,
         [](int i) {
             // The empty name and the 10,240 byte one are each given to a character and to an
             // element in the same snapshot.
             const std::string long_name(10 * 1024, 'n');
             return MakeSnapshot(101 + i, {Me(10), Body("", 1, 0.5, 5), Body(long_name, 2, 0.5, 5)},
                                 {Ground()[0], Lump("", 1, 0.5), Lump(long_name, 2, 0.5)});
         }},
        {"DuplicatedNames", 5,
         [](int i) {
             // The player and the earth come twice unchanged, while the two "twin" characters
             // differ in place, radius and mass, and an element bears that name as well.
             return MakeSnapshot(101 + i,
                                 {Me(10), Me(10), Body("twin", 1, 0.5, 5), Body("twin", 2, 1, 50)},
                                 {Ground()[0], Ground()[0], Lump("twin", 1, 0.5)});
         }},
        {"CharactersChangingEverySnapshot", 30,
         [](int i) {
             std::vector<proto::Character> characters = {Me(10)};
             // Adds 0 to 6 characters whose names do not recur: snapshot 6 has c60 to c65,
             // snapshot 7 none and snapshot 8 just c80. Each extra character is thus gone in the
             // next snapshot, while "me" stays.
             for (int k = 0; k < i % 7; ++k) {
                 characters.push_back(Body("c" + std::to_string(i * 10 + k), k, 0.5, 5 + k));
             }
             return MakeSnapshot(101 + i, characters, Ground());
         }},
    };
    return cases;
}

class HostileServerTest : public ScriptedServerTest,
                          public testing::WithParamInterface<HostileCase> {};

// An empty result from Play means that every step was done; an exception from the client escapes
// and fails the test. The report of mass 11 shows that the client got past the odd snapshots,
// since these give the player a mass of 10.
TEST_P(HostileServerTest, TheClientKeepsPlaying) {
    const HostileCase& c = GetParam();
    ASSERT_EQ(Driver().Play(Script(
                  {FromTitleToPlay("Red"),
                   {Do("a sound snapshot",
                       [this] { service_.PushSnapshot(MakeSnapshot(100, {Me(10)}, Ground())); }),
                    Taken(1),
                    Do("the hostile ones",
                       [this, &c] {
                           // All are pushed within one step, between two frames, without waiting
                           // for the client to take each.
                           for (int i = 0; i < c.snapshots; ++i) {
                               service_.PushSnapshot(c.snapshot(i));
                           }
                       }),
                    // A last sound one, whose mass the report after it carries:
                    // reports go one at a time, so one may follow several.
                    Do("a sound snapshot after them",
                       [this] { service_.PushSnapshot(MakeSnapshot(200, {Me(11)}, Ground())); }),
                    ReportedMass(11), Frames(10)}})),
              "");
    // Still drawing, still playing, still connected.
    EXPECT_EQ(log_.Count("Exited play state"), 0u);
    EXPECT_EQ(log_.StartingWith("Update stream failed").size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Snapshots, HostileServerTest, testing::ValuesIn(HostileCases()),
                         CaseName());

// The server itself ends the stream here, right after a sound snapshot. The message of its status
// must reach the log once, and the five further frames must not repeat it.
TEST_F(ScriptedServerTest, SnapshotsTheClientRefusesAreLoggedAndLeadToTheDisconnectedDialog) {
    ASSERT_EQ(Driver().Play(Script(
                  {FromTitleToPlay("Red"),
                   {Do("a stream ending with an error",
                       [this] {
                           service_.PushSnapshot(MakeSnapshot(100, {Me(10)}, Ground()));
                           service_.EndStreams(grpc::Status(grpc::StatusCode::DATA_LOSS, "lost"));
                       }),
                    Logged("State disconnected entered"), Frames(5)}})),
              "");
    EXPECT_EQ(log_.Count("Update stream failed: lost"), 1u);
}

TEST_F(ScriptedServerTest, ASnapshotLargerThanTheClientAcceptsEndsTheStream) {
    // Five million bytes of names: more than the four megabytes gRPC lets a
    // client receive by default.
    proto::UpdateResponse huge = MakeSnapshot(101, {Me(10)}, Ground());
    // Five names of 1,000,000 bytes, one letter each from a to e, make 5,000,000 bytes against a
    // limit of 4,194,304.
    for (int k = 0; k < 5; ++k) {
        huge.add_elements()->set_name(std::string(1'000'000, static_cast<char>('a' + k)));
    }
    ASSERT_EQ(Driver().Play(Script({FromTitleToPlay("Red"),
                                    {Do("too large", [&] { service_.PushSnapshot(huge); }),
                                     Logged("State disconnected entered")}})),
              "");
    const auto failures = log_.StartingWith("Update stream failed: ");
    // Must be an ASSERT: the next line reads the first entry.
    ASSERT_EQ(failures.size(), 1u);
    // Part of gRPC's own error text, which tells the size limit from other reasons for a stream to
    // end.
    EXPECT_NE(failures[0].text.find("larger than max"), std::string::npos) << failures[0].text;
}

// The stalled report ends at the call's deadline, a few seconds on: frames
// that waited for it would all come after that end, so they are counted only
// while it still hangs.
TEST_F(ScriptedServerTest, AStalledServerNeverHoldsTheFrame) {
    // Script copies the steps and their captures. Shared pointers let all copies count in one
    // place and let the test read the result after Play.
    auto frames_while_hanging = std::make_shared<int>(0);
    auto ended_first = std::make_shared<bool>(false);
    const auto count_while_hanging = [this, frames_while_hanging, ended_first](int wanted) {
        return WaitFor("frames while the report hangs",
                       [this, frames_while_hanging, ended_first, wanted] {
                           // Ends the step at once when the report is over, so that the test fails
                           // below with the number of frames instead of running into Play's time
                           // limit.
                           if (service_.HangingReports() == 0) {
                               *ended_first = true;
                               return true;
                           }
                           // Asked once a frame: with 3 wanted, the step is done on the third
                           // frame that finds the report still hanging.
                           return ++*frames_while_hanging >= wanted;
                       });
    };
    ASSERT_EQ(Driver().Play(Script(
                  {FromTitleToPlay("Red"),
                   {Do("the server stalls: its reports hang, no more snapshots",
                       [this] {
                           // Set before the snapshot is pushed, because the report that follows
                           // the snapshot is the one that must hang.
                           service_.SetReportsHang(true);
                           service_.PushSnapshot(MakeSnapshot(100, {Me(10)}, Ground()));
                       }),
                    WaitFor("the report hangs", [this] { return service_.HangingReports() == 1; })},
                   // Frames keep coming while the report hangs; the player walks.
                   PressKey(SDLK_w),
                   {count_while_hanging(3)}})),
              "");
    EXPECT_FALSE(*ended_first) << "the frames waited for the report, which ended after "
                               << *frames_while_hanging << " frames";
    EXPECT_EQ(log_.Count("Exited play state"), 0u);
    service_.SetReportsHang(false);
}

// Against the real game server, run as a program and killed.
class RealServerTest : public ClientFixture {
  protected:
    // Port 0 lets the system choose a free one, and ListeningPort tells which it became. A failed
    // ASSERT leaves this function but not the calling test.
    void StartServer(int port) {
        // The new process starts before the old ChildProcess is destroyed, so a restart on the
        // same port needs the old server to be dead already. Each start writes its own file,
        // server1.txt and then server2.txt. The world's path is made absolute because the server
        // runs in another directory.
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{
                VELORIN_SERVER_PATH, "--insecure", "--address", "127.0.0.1:" + std::to_string(port),
                "--world",
                fs::absolute(vessa::file::FindFile("asset/json/server_world.json")).string()},
            work_.Path(), work_.Path() / ("server" + std::to_string(++starts_) + ".txt"));
        port_ = ListeningPort(*server_);
        ASSERT_NE(port_, 0) << server_->Output();
    }

    TempDir work_{"velorin-reliability"};
    std::unique_ptr<ChildProcess> server_;
    // Optional because the parameter file names the server's port, which is known once the server
    // listens.
    std::optional<GameDirectory> directory_;
    std::optional<ScopedWorkingDirectory> working_directory_;
    int port_ = 0;
    int starts_ = 0;
};

TEST_F(RealServerTest, AKilledServerLeadsToTheDisconnectedDialogAndReconnectPlaysAgain) {
    StartServer(0);
    // Kept apart from port_, which StartServer overwrites: the restarted server must listen where
    // the client's parameter file points.
    const int port = port_;
    directory_.emplace("127.0.0.1:" + std::to_string(port));
    working_directory_.emplace(directory_->Path());
    // The second character and play states are awaited with a count of 2, as the first round has
    // logged each once. By the last wait server_ is the new process, so "join: me " must come from
    // its output. The limit of 120 seconds holds for each step, not for the whole script.
    const std::string reason = Driver().Play(
        Script(
            {FromTitleToPlay("red"),
             {WaitFor("the server's first snapshots",
                      [this] { return server_->Output().find("join: me ") != std::string::npos; }),
              Frames(10), Do("kill the server", [this] { server_->Signal(SIGKILL); }),
              Logged("State disconnected entered"),
              Do("the server is back", [this, port] { StartServer(port); })},
             ClickText("Reconnect"),
             {Logged("Entering character state", 2)},
             ToPlay("red", 2),
             {WaitFor("the new server's player",
                      [this] { return server_->Output().find("join: me ") != std::string::npos; }),
              Frames(10)}}),
        std::chrono::seconds(120));
    ASSERT_EQ(reason, "") << server_->Output();
    // Still in the game on the new server, after the one lost connection.
    EXPECT_EQ(log_.Count("State disconnected entered"), 1u);
    EXPECT_EQ(log_.Count("Exited play state"), 1u);
    // The client goes first, so the server is asked to stop with no player connected, and must
    // then exit with 0.
    Driver().Close();
    server_->Signal(SIGTERM);
    EXPECT_EQ(server_->WaitForExit(), 0);
}

}  // namespace
}  // namespace velorin::test
