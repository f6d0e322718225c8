// The client's states played through the whole client against an in-process
// game server: every hand-over, what each state shows and plays, and its errors.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "client/state/state_base.h"
#include "client/state/state_disconnected.h"
#include "client/state/state_title.h"
#include "engine/file.h"
#include "engine/opengl/program.h"
#include "engine/opengl/texture.h"
#include "engine/opengl/window_factory.h"
#include "proto/client_audio.pb.h"
#include "rules/vector_math.h"
#include "tests/client/client_test_util.h"
#include "tests/client/state/client_driver.h"
#include "tests/client/state/game_world.h"
#include "tests/client/test_log.h"
#include "tests/client/test_server.h"
#include "tests/support/case_name.h"
#include "tests/support/drawn_items.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_dir.h"

namespace velorin::test {
namespace {

using Lines = std::vector<std::string>;

// The lines by which the states say what they do.
const std::set<std::string>& StateLines() {
    // Built once and shared by reference. Journal looks for exact matches, so a changed log text
    // must be changed here too, or the line silently drops out of every journal.
    static const std::set<std::string> lines = {
        "Entering title state", "Exiting title state",        "Space key pressed",
        "10 seconds passed",    "Entering server state",      "Exit server state",
        "Entering ping state",  "Exiting ping state",         "Entering character state",
        "Exit character state", "Entered play state",         "Exited play state",
        "Entering death state", "Exit death state",           "Entering victory state",
        "Exit victory state",   "State disconnected entered", "State disconnected exited"};
    return lines;
}

// The title of the music the audio description gives that state.
std::string MusicTitle(proto::AudioMusicEnum music) {
    // The file is read again on each call. Shows calls this only once the expected text is drawn,
    // which keeps the reading out of most polls.
    const auto audio = vessa::file::LoadProtoFromJsonFile<proto::ClientAudio>(
        vessa::file::FindFile("asset/json/client_audio.json"));
    for (const auto& queue : audio.music_queues()) {
        // The first queue with that music wins if the file holds several.
        if (queue.audio_music_enum() == music) return queue.title();
    }
    return "";
}

// Base of the tests that play the whole client against a server in this process. The helpers build
// lists of steps, Play hands them to the driver, and the steps' predicates look at the log, the
// gui, the audio and the server's recorded requests. Tests set up the server's answers and the
// client options first, since the client starts with the first use of Driver().
class StateFlowTest : public testing::Test {
  protected:
    // Pings succeed unless a test says otherwise, either before Play or from a step in the middle
    // of it.
    StateFlowTest() { service_.SetPingAnswer(grpc::Status::OK, PingAnswer()); }

    // The client is created on first use, not in the constructor, so that a derived fixture or a
    // test can still change options_. Changes to them belong before the first call, which Play
    // also makes.
    ClientDriver& Driver() {
        if (!driver_) driver_ = std::make_unique<ClientDriver>(options_);
        return *driver_;
    }
    // The driver returns an empty text when every step was done, otherwise what went wrong.
    // ASSERT_EQ leaves only this method, so the checks after Play in a test still run after a
    // failure.
    void Play(const std::vector<Step>& steps) { ASSERT_EQ(Driver().Play(steps), ""); }

    // The state lines logged so far, in order.
    Lines Journal() const {
        // Keeps the log's order and its duplicates, so a state entered twice appears twice. Other
        // log lines are left out, which lets tests compare the complete list.
        Lines lines;
        for (const auto& line : log_.Lines()) {
            if (StateLines().contains(line.text)) lines.push_back(line.text);
        }
        return lines;
    }
    // The predicate runs long after this method has returned, so it holds its own copy of the
    // text. It is also true at once if the line was logged earlier in the test; use LoggedTwice
    // for a state that is entered a second time.
    Step Logged(const std::string& text) {
        return WaitFor(text, [this, text] { return log_.Count(text) > 0; });
    }
    // For the second visit to a state. After Respawn, for example, "Entering character state" has
    // already been logged once on the way to play, so Logged would not wait at all.
    Step LoggedTwice(const std::string& text) {
        return WaitFor(text + " again", [this, text] { return log_.Count(text) > 1; });
    }
    // Looking up an unknown window fails with a message that begins with "Cannot", and that is
    // taken as absence. Any other outcome counts as the window being there, so a new wording of
    // that message would break this check.
    bool HasWindow(const std::string& name) {
        return !ErrorOf([&] { Driver().App().GetGui().GetWindow(name); }).starts_with("Cannot");
    }
    // Waits until the overlays, the drawn text and the music all fit in the same poll. Overlays
    // that are not listed do not fail it, so a test that needs one gone has to check that in a
    // step of its own.
    Step Shows(const std::string& name, proto::AudioMusicEnum music,
               const std::vector<std::string>& overlays) {
        return WaitFor(name + " shown", [this, name, music, overlays] {
            for (const std::string& overlay : overlays) {
                if (!HasWindow(overlay)) return false;
            }
            return CountDrawn(name) > 0 &&
                   Driver().App().GetAudio().GetCurrentMusicTitle() == MusicTitle(music);
        });
    }

    // Starts from the title screen and ends once the server dialog's state has been entered.
    std::vector<Step> ToServer() {
        return Script({PressKey(SDLK_SPACE), {Logged("Entering server state")}});
    }
    // The box has to be clicked before Connect, because the connection is made with the setting as
    // it stands then. The last step waits for the ping state, which may already be over when the
    // next step runs.
    std::vector<Step> ConnectWithoutTls() {
        return Script(
            {ClickText("SSL enable"), ClickText("Connect"), {Logged("Entering ping state")}});
    }
    // Types the name beside the "Name" label and picks the red colour.
    std::vector<Step> CreateCharacter() {
        // ImGui draws an input's label to its right, so the click lands 30 to the left of "Name"
        // to give the field the keyboard before the typing. Picking the colour is also what sends
        // the request: no further button follows.
        return Script({ClickBeside("Name", -30.0f), {TypeText("me")}, ClickText("Red")});
    }
    // Each part waits for the state it needs before the next one clicks, so no click goes to a
    // dialog that is not there yet. The service must accept both the ping and the creation for
    // this to finish.
    std::vector<Step> ToPlay() {
        return Script({ToServer(),
                       ConnectWithoutTls(),
                       {Logged("Entering character state")},
                       CreateCharacter(),
                       {Logged("Entered play state")}});
    }

    // The order of these members matters. The service belongs to the server, the directory needs
    // the server's address, and the working directory needs the directory's path. Destruction runs
    // backwards, so the client goes first, while its server, files and log are still there.
    TestServer server_;
    TestService& service_ = server_.Service();
    GameDirectory directory_{server_.Address()};
    ScopedWorkingDirectory working_directory_{directory_.Path()};
    LogMark log_;
    // Read when the driver is created; tests and derived fixtures adjust it before that.
    ClientOptions options_ = ClientDriver::SmallWindow();
    // Null until Driver() is first called.
    std::unique_ptr<ClientDriver> driver_;
};

// The second Space is pressed in the server state, where it must have no effect. The three frames
// after it leave time for a wrong reaction to reach the log.
TEST_F(StateFlowTest, SpaceLeavesTheTitleInTheSameFrameAndOnlyOnce) {
    Play(Script(
        {{Shows("VELORIN", proto::AUDIO_MUSIC_TITLE, {"overlay_title", "overlay_state"})},
         ToServer(),
         {Shows("Select Server", proto::AUDIO_MUSIC_MENU, {"overlay_state"}),
          Do("the title's overlay is gone", [this] { EXPECT_FALSE(HasWindow("overlay_title")); })},
         PressKey(SDLK_SPACE),
         {Frames(3)}}));
    EXPECT_EQ(Journal(), (Lines{"Entering title state", "Space key pressed", "Exiting title state",
                                "Entering server state"}));
    // Two presses were sent, yet only the one on the title screen counts.
    EXPECT_EQ(log_.Count("Space key pressed"), 1u);
}

struct TimerCase {
    std::string name;
    bool windowed_view;
    // GoogleTest finds this by argument lookup and prints the case's name in failures instead of
    // the raw bytes of the struct.
    friend void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }
};

// Puts the title's clock in the test's hands, so that twelve seconds pass by setting a number
// instead of by waiting.
class TitleTimerTest : public StateFlowTest, public testing::WithParamInterface<TimerCase> {
  protected:
    // Works because the client does not exist yet: the base class creates it only when the test
    // plays its first step.
    TitleTimerTest() {
        options_.title_clock = [this] { return ticks_.load(); };
    }
    // The steps count 10,000,000 ticks to the second: 120,000,000 ticks are 12 s and 200,000,000
    // are 20 s. Atomic, so that a step can set it whichever thread reads the clock.
    std::atomic<std::int64_t> ticks_{1'000'000'000};
};

TEST_P(TitleTimerTest, TwelveSecondsLeaveTheTitleOnlyWithoutTheWindowedView) {
    // Each step sets the clock from this fixed start, so the times do not add up from step to
    // step.
    const std::int64_t start = ticks_;
    std::vector<Step> steps = {Frames(2)};
    if (GetParam().windowed_view) {
        // With the windowed view open even 20 s do not end the title; a journal of one line means
        // only the entry was logged. Closing the view with the second F1 lets the timer act, and
        // as the limit has long passed, no further change of the clock is needed.
        steps = Script(
            {steps,
             PressKey(SDLK_F1),
             {WaitFor("windowed view", [this] { return Driver().App().GetGui().IsVisible(); }),
              Do("20 s later", [this, start] { ticks_ = start + 200'000'000; }), Frames(5),
              Do("still the title", [this] { EXPECT_EQ(Journal().size(), 1u); })},
             PressKey(SDLK_F1)});
    } else {
        // Pins the limit to a single tick: at exactly 120,000,000 ticks after the start the title
        // stays, and at 120,000,001 it ends.
        steps =
            Script({steps,
                    {Do("12 s later", [this, start] { ticks_ = start + 120'000'000; }), Frames(5),
                     Do("still the title", [this] { EXPECT_EQ(Journal().size(), 1u); }),
                     Do("a tick more", [this, start] { ticks_ = start + 120'000'001; })}});
    }
    steps.push_back(Logged("Entering server state"));
    Play(steps);
    // The absence of "Space key pressed" shows that the timer alone ended the title.
    EXPECT_EQ(Journal(), (Lines{"Entering title state", "10 seconds passed", "Exiting title state",
                                "Entering server state"}));
}

INSTANTIATE_TEST_SUITE_P(WindowedView, TitleTimerTest,
                         testing::Values(TimerCase{"Off", false}, TimerCase{"OnThenOff", true}),
                         CaseName());

// Covers the way back: the title returns with its own music and overlay, not just with its log
// line.
TEST_F(StateFlowTest, CancelledServerDialogGoesBackToTheTitle) {
    Play(
        Script({ToServer(),
                ClickText("Cancel"),
                {Logged("Exit server state")},
                {Shows("VELORIN", proto::AUDIO_MUSIC_TITLE, {"overlay_title", "overlay_state"})}}));
    EXPECT_EQ(Journal(),
              (Lines{"Entering title state", "Space key pressed", "Exiting title state",
                     "Entering server state", "Exit server state", "Entering title state"}));
    // Cancelling before Connect must not have sent anything to the server.
    EXPECT_TRUE(service_.PingRequests().empty());
}

TEST_F(StateFlowTest, AnsweredPingLeadsToTheCharacterDialog) {
    Play(Script({ToServer(),
                 ConnectWithoutTls(),
                 {Logged("Entering character state"),
                  Shows("Select Character", proto::AUDIO_MUSIC_MENU, {}),
                  Shows("Red", proto::AUDIO_MUSIC_MENU, {}),
                  Do("no state line", [this] { EXPECT_FALSE(HasWindow("overlay_state")); })}}));
    EXPECT_EQ(Journal(), (Lines{"Entering title state", "Space key pressed", "Exiting title state",
                                "Entering server state", "Exit server state", "Entering ping state",
                                "Exiting ping state", "Entering character state"}));
    const auto pings = service_.PingRequests();
    // Stops here on a wrong count, since the next line reads the first element.
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].value(), kPingValue);
}

TEST_F(StateFlowTest, FailedPingDisconnectsAndReconnectPingsAgainOnTheSameClient) {
    // Replaces the good answer set by the fixture. The step "the server is back" restores it
    // before Reconnect is clicked, otherwise the second ping would fail as well.
    service_.SetPingAnswer(grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"), {});
    Play(Script({ToServer(),
                 ConnectWithoutTls(),
                 {Logged("State disconnected entered")},
                 {Shows("Disconnected from server", proto::AUDIO_MUSIC_MENU, {"overlay_state"}),
                  Do("the server is back",
                     [this] { service_.SetPingAnswer(grpc::Status::OK, PingAnswer()); })},
                 ClickText("Reconnect"),
                 {Logged("Entering character state")}}));
    EXPECT_EQ(Journal(), (Lines{"Entering title state", "Space key pressed", "Exiting title state",
                                "Entering server state", "Exit server state", "Entering ping state",
                                "Exiting ping state", "State disconnected entered",
                                "State disconnected exited", "Entering ping state",
                                "Exiting ping state", "Entering character state"}));
    // One ping that failed and one after Reconnect.
    EXPECT_EQ(service_.PingRequests().size(), 2u);
    EXPECT_EQ(service_.WaitForUpdateRequests(1).size(), 1u) << "one connection throughout";
}

TEST_F(StateFlowTest, CancelledPingDisconnectsAndCancelDestroysTheClient) {
    // The unanswered ping keeps its dialog open, so there is time to click. The first Cancel
    // belongs to that dialog and leads to the disconnected state; the second belongs to the
    // disconnected dialog and leads to the title.
    service_.SetPingsHang(true);
    Play(Script({ToServer(),
                 ConnectWithoutTls(),
                 {WaitFor("the ping reached the server",
                          [this] { return service_.PingRequests().size() == 1; })},
                 ClickText("Cancel"),
                 {Logged("State disconnected entered")},
                 ClickText("Cancel"),
                 {Logged("State disconnected exited"), Logged("Entering title state")}}));
    // The client object cannot be seen from here, so the test relies on what the server notices:
    // its stream is cancelled when the client goes away.
    EXPECT_EQ(service_.WaitForCancelledStreams(1), 1u) << "the client was not destroyed";
    EXPECT_EQ(Journal().back(), "Entering title state");
}

// The world's shown part of its texture: the resolution it is drawn at.
glm::vec2 WorldRegion(VelorinApp& app) {
    // The world is drawn into the level's default texture. The result is a share of each axis, so
    // (1, 1) is the full size and (0.25, 0.25) a sixteenth of the pixels.
    vessa::LevelInterface& level = app.GetApplication().GetWindow().GetDevice().GetLevel();
    return vessa::opengl::ShownRegionOf(level.GetTextureFromId(level.GetDefaultTextureId()));
}

// The head-up display's line that starts with text, or "".
std::string DrawnLineStartingWith(const std::string& text) {
    // Returns the first match in the order the lines were read. Waiting steps use the empty result
    // as "not drawn yet".
    for (const DrawnText& line : ReadDrawnTexts()) {
        if (line.text.starts_with(text)) return line.text;
    }
    return "";
}

// Shared by the check that the notice is absent at first and the wait for it later, so both look
// for the same text.
constexpr char kTakenName[] = "That name is already taken. Try another.";

// The server refuses the first creation and accepts the second. In between, the dialog must stay
// open with the typed name, so the second try clicks a colour without typing anything.
TEST_F(StateFlowTest, ARefusedNameIsToldWhyAndKeptToMend) {
    service_.SetCreateCharacterAnswer(
        grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "me is already playing"), {});
    Play(Script({ToServer(),
                 ConnectWithoutTls(),
                 {Logged("Entering character state")},
                 {Do("no notice at first", [] { EXPECT_EQ(CountDrawn(kTakenName), 0); })},
                 CreateCharacter(),
                 {WaitFor("the dialog says why", [] { return CountDrawn(kTakenName) == 1; }),
                  Do("the typed name stays",
                     [] {
                         // The field's content and its label are read as one line, so a line that
                         // starts with "me " and ends with "Name" is the input still holding the
                         // name.
                         EXPECT_TRUE(DrawnLineStartingWith("me ").ends_with("Name"));
                         EXPECT_EQ(CountDrawn("Creating the character..."), 0);
                     }),
                  Do("the name is free",
                     [this] { service_.SetCreateCharacterAnswer(grpc::Status::OK, {}); })},
                 // The kept name is made with a colour alone.
                 ClickText("Blue"),
                 {Logged("Entered play state")}}));
    const auto creates = service_.CreateCharacterRequests();
    // The refused request and the accepted one.
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(creates[1].name(), "me");
    // Blue is the z component, so this proves that the second request carries the newly picked
    // colour and not the red of the first.
    EXPECT_EQ(creates[1].color().z(), 1.0);
    // The refusal is handled inside the character state: it is entered once and left once,
    // although two creations were sent.
    EXPECT_EQ(log_.Count("Entering character state"), 1u);
    EXPECT_EQ(log_.Count("Exit character state"), 1u);
}

// A target no machine keeps: the play state draws the world at the least share
// of pixels and says so; the death dialog shows the level's own size; the next
// game starts at once where the last one ended.
TEST_F(StateFlowTest, PlayKeepsOneResolutionAndTheDialogsAfterItTheFullSize) {
    // Set before Play, because the client takes its parameters when it starts. The target cannot
    // be reached, so the resolution falls to the lower bound whatever the speed of the machine.
    options_.adjust_parameters = [](proto::ClientParameter& parameter) {
        parameter.mutable_dynamic_resolution()->set_target_frames_per_second(10000.0);
        parameter.mutable_dynamic_resolution()->set_least_pixel_fraction(0.0625);
    };
    // The bound is a share of the pixels, not of an axis: 0.0625 is 1/16, and its square root 0.25
    // is the share of the width and of the height. The head-up display shows that as 25 %.
    const glm::vec2 quarter(0.25f, 0.25f);
    // The mass falls from 10 to 1 to bring on death. The last check comes one frame into the
    // second game, too early for the resolution to have stepped down again from full size, so a
    // quarter there means it was kept.
    Play(Script(
        {ToPlay(),
         {Do("the first snapshot",
             [this] { service_.PushSnapshot(MakeSnapshot(101, {Me(10)}, Ground())); }),
          WaitFor("a quarter of each axis",
                  [this, quarter] { return WorldRegion(Driver().App()) == quarter; }),
          WaitFor("the head-up display says so",
                  [] { return !DrawnLineStartingWith("resolution 25 %   ").empty(); }),
          Do("starved", [this] { service_.PushSnapshot(MakeSnapshot(102, {Me(1)}, Ground())); }),
          Logged("Entering death state"),
          Do("the dialog shows the full size",
             [this] { EXPECT_EQ(WorldRegion(Driver().App()), glm::vec2(1.0f, 1.0f)); })},
         ClickText("Respawn"),
         {LoggedTwice("Entering character state")},
         CreateCharacter(),
         {LoggedTwice("Entered play state"), Frames(1),
          Do("the new game starts where the last one ended",
             [this, quarter] { EXPECT_EQ(WorldRegion(Driver().App()), quarter); })}}));
}

// The mass drops from 10 in the first snapshot to 1 in the second, which ends the game. Respawn
// then goes straight to the character dialog, without the server dialog and without another ping.
TEST_F(StateFlowTest, DeathReportsAndRespawnKeepsTheConnection) {
    Play(Script(
        {ToPlay(),
         {Do("the first snapshot",
             [this] { service_.PushSnapshot(MakeSnapshot(101, {Me(10)}, Ground())); }),
          Shows("Mass: 10.00", proto::AUDIO_MUSIC_PLAY, {"overlay_play", "overlay_state"}),
          Do("relative mouse", [] { EXPECT_TRUE(SDL_GetRelativeMouseMode()); }),
          Do("starved", [this] { service_.PushSnapshot(MakeSnapshot(102, {Me(1)}, Ground())); }),
          Logged("Entering death state"),
          Shows("You are dead.", proto::AUDIO_MUSIC_DEATH, {"overlay_state"}),
          Do("play is gone",
             [this] {
                 // Runs only after the death dialog was seen, so the play state has already been
                 // left and must have taken its overlay and its hold on the mouse with it.
                 EXPECT_FALSE(HasWindow("overlay_play"));
                 EXPECT_FALSE(SDL_GetRelativeMouseMode());
             })},
         ClickText("Respawn"),
         {Logged("Exit death state"), LoggedTwice("Entering character state")}}));
    EXPECT_EQ(Journal(),
              (Lines{"Entering title state", "Space key pressed", "Exiting title state",
                     "Entering server state", "Exit server state", "Entering ping state",
                     "Exiting ping state", "Entering character state", "Exit character state",
                     "Entered play state", "Exited play state", "Entering death state",
                     "Exit death state", "Entering character state"}));
    // The dying frame reported once more, after taking the character out of
    // the world: that report alone carries the name without a body (the
    // update task's reports carry the body the world holds).
    int death_reports = 0;
    for (const auto& report : service_.WaitForReports(1)) {
        // A report without a body reads as mass 0.0, the default of an unset protobuf number. The
        // name is tested too, so that an empty report is not counted.
        death_reports += report.name() == "me" && report.physic().mass() == 0.0 ? 1 : 0;
    }
    EXPECT_EQ(death_reports, 1);
    EXPECT_EQ(service_.WaitForUpdateRequests(1).size(), 1u) << "one connection throughout";
    // The client outlives both death and Respawn, so its stream is still open here; only closing
    // the driver lets the server see it cancelled.
    Driver().Close();
    EXPECT_EQ(service_.WaitForCancelledStreams(1), 1u);
}

// Unlike Respawn, Exit gives up the connection: the stream must end while the client is still
// running on the title screen, without a call of Close. The first snapshot already holds a mass
// low enough for death.
TEST_F(StateFlowTest, ExitAfterDeathDestroysTheClient) {
    Play(Script(
        {ToPlay(),
         {Do("starved", [this] { service_.PushSnapshot(MakeSnapshot(101, {Me(0.5)}, Ground())); }),
          Logged("Entering death state")},
         ClickText("Exit"),
         {Logged("Exit death state"), LoggedTwice("Entering title state"),
          WaitFor("the stream ended",
                  [this] { return service_.WaitForCancelledStreams(1) == 1; })}}));
}

// The snapshot holds exactly kVictorySize, so reaching the size is enough and it need not be
// exceeded.
TEST_F(StateFlowTest, VictoryAtTheVictorySize) {
    Play(Script(
        {ToPlay(),
         {Do("grown",
             [this] { service_.PushSnapshot(MakeSnapshot(101, {Me(kVictorySize)}, Ground())); }),
          Logged("Entering victory state"),
          Shows("You are victorious.", proto::AUDIO_MUSIC_WIN, {"overlay_state"})},
         ClickText("Respawn"),
         {LoggedTwice("Entering character state")}}));
    EXPECT_EQ(log_.Count("Exit victory state"), 1u);
    // A game ends in one way only: the winning snapshot must not lead through the death state.
    EXPECT_EQ(log_.Count("Entering death state"), 0u);
}

// The streams end with an error while the world is being played. Reconnect starts over with a ping
// and then the character dialog, not back in the game that was lost.
TEST_F(StateFlowTest, LostConnectionInPlayDisconnectsAndReconnectPings) {
    Play(Script(
        {ToPlay(),
         {Do("the server goes",
             [this] { service_.EndStreams(grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone")); }),
          Logged("State disconnected entered")},
         ClickText("Reconnect"),
         {LoggedTwice("Entering ping state"), LoggedTwice("Entering character state")}}));
    EXPECT_EQ(log_.Count("Exited play state"), 1u);
    // The ping on the way in and the one after Reconnect.
    EXPECT_EQ(service_.PingRequests().size(), 2u);
}

// What the world program was given in the last frame.
struct WorldUniforms {
    // Starts at -1, which no real count can be, so a uniform that was not read does not pass for
    // an empty world.
    int sphere_size = -1;
    glm::vec3 camera_position{0.0f};
    glm::vec3 camera_target{0.0f};
    glm::vec3 camera_up{0.0f};
};

// OpenGL keeps uniform values in the program object after drawing, so this reads back what the
// last frame was given. It needs the client's context to be current, which is why the tests call
// it from inside a step.
WorldUniforms ReadWorldUniforms(VelorinApp& app) {
    vessa::LevelInterface& level = app.GetApplication().GetWindow().GetDevice().GetLevel();
    // A cast to a reference throws if the program is not an OpenGL one, so the wrong kind of
    // device cannot go unnoticed.
    const auto& program = dynamic_cast<const vessa::opengl::Program&>(
        level.GetProgramFromId(level.GetIdFromName("RayMarchingProgram")));
    const GLuint id = program.GetId();
    WorldUniforms uniforms;
    glGetUniformiv(id, glGetUniformLocation(id, "sphere_size"), &uniforms.sphere_size);
    // Writes three floats from the address of x, relying on glm::vec3 keeping x, y and z next to
    // each other.
    glGetUniformfv(id, glGetUniformLocation(id, "camera_pos"), &uniforms.camera_position.x);
    glGetUniformfv(id, glGetUniformLocation(id, "camera_target"), &uniforms.camera_target.x);
    glGetUniformfv(id, glGetUniformLocation(id, "camera_up"), &uniforms.camera_up.x);
    return uniforms;
}

TEST_F(StateFlowTest, PlayFrameDrawsTheVisibleWorldAroundTheCharacterAndReportsItsHit) {
    // Beside the player a berry it touches and a plum it does not; the far
    // berry is behind the earth; "you" stands beside the player.
    std::vector<proto::Element> world = Ground();
    *world[1].mutable_physic()->mutable_position() = MakeVector3(1, 100.8, 0);
    // Four units to the side of the player and part of both snapshots, so it is drawn as the
    // second character.
    const proto::Character you = MakeCharacter("you", 15, MakeVector3(4, 101, 0));
    // Filled by the "look" step and checked after Play, when the values no longer depend on the
    // running client.
    WorldUniforms seen;
    // The two frames before "look" make sure that a frame with the snapshot's world has been drawn
    // when the uniforms are read. The second snapshot is needed only to bring about the report
    // that carries the hit.
    Play(Script({ToPlay(),
                 {Do("a snapshot",
                     [&] {
                         service_.PushSnapshot(MakeSnapshot(101, {Me(10), you}, world));
                     }),
                  Shows("Mass: 10.00", proto::AUDIO_MUSIC_PLAY, {}), Frames(2),
                  Do("look", [&] { seen = ReadWorldUniforms(Driver().App()); }),
                  // The client reports after each snapshot: the next one carries the hit.
                  Do("another snapshot", [&] {
                      service_.PushSnapshot(MakeSnapshot(102, {Me(10), you}, world));
                  })}}));
    // earth, berry, plum; me and you.
    EXPECT_EQ(seen.sphere_size, 5);
    // The camera aims at the player's own position.
    EXPECT_EQ(seen.camera_target, glm::vec3(0.0f, 101.0f, 0.0f));
    EXPECT_EQ(seen.camera_up, glm::vec3(0.0f, 1.0f, 0.0f));
    std::vector<std::string> hits;
    // Reports without a hit are skipped, as a report can be made before the first contact is
    // found. The first one with a hit must name the berry, not the plum out of reach.
    for (const auto& report : service_.WaitForReports(2)) {
        if (!report.potential_hit().empty()) hits.push_back(report.potential_hit());
    }
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), "berry");
}

// A server that accepts the creation and never answers it: the frame waits
// only until the call's deadline, then the dialog asks again and says why.
// A creation the server never answers: the frames go on while the dialog
// says it waits, and the call's deadline ends the wait with the dialog saying
// so.
TEST_F(StateFlowTest, ACreationTheServerNeverAnswersEndsAtTheDeadline) {
    // Set before Play, so that the very first creation is already left without an answer.
    service_.SetCreatesHang(true);
    Play(Script({ToServer(),
                 ConnectWithoutTls(),
                 {Logged("Entering character state")},
                 CreateCharacter(),
                 {WaitFor("the dialog says it waits",
                          [] { return CountDrawn("Creating the character...") == 1; }),
                  Frames(3),
                  Do("still waiting",
                     [this] {
                         // Three frames later the dialog still waits and the server has seen a
                         // single request, so the frames in between did not send it again.
                         EXPECT_EQ(CountDrawn("Creating the character..."), 1);
                         EXPECT_EQ(service_.CreateCharacterRequests().size(), 1u);
                     }),
                  Logged("Create character failed: Deadline Exceeded"),
                  WaitFor("the dialog says why",
                          [] { return CountDrawn("The server did not answer. Try again.") == 1; }),
                  Frames(3)}}));
    // The time-out keeps the player in the same character state: play is not entered, and the
    // dialog is not left and entered anew.
    EXPECT_EQ(log_.Count("Entered play state"), 0u);
    EXPECT_EQ(log_.Count("Entering character state"), 1u);
}

// The dying frame's report to a server that never answers it holds the frame
// only until the deadline: the death dialog follows.
TEST_F(StateFlowTest, ADeathReportTheServerNeverAnswersEndsAtTheDeadline) {
    // The reports start to hang only once play is shown, so the way into the game is not affected.
    // The snapshot with mass 1 then brings the dying frame, whose report gets no answer.
    Play(Script(
        {ToPlay(),
         {Do("the first snapshot",
             [this] { service_.PushSnapshot(MakeSnapshot(101, {Me(10)}, Ground())); }),
          Shows("Mass: 10.00", proto::AUDIO_MUSIC_PLAY, {}),
          Do("reports hang", [this] { service_.SetReportsHang(true); }),
          Do("starved", [this] { service_.PushSnapshot(MakeSnapshot(102, {Me(1)}, Ground())); }),
          Logged("Entering death state"),
          Shows("You are dead.", proto::AUDIO_MUSIC_DEATH, {"overlay_state"})},
         ClickText("Exit"),
         {LoggedTwice("Entering title state")}}));
    // At least one, not exactly one: the update task sends reports too, and those can also run
    // into the deadline.
    EXPECT_GE(log_.Count("ReportInGame failed: Deadline Exceeded."), 1u);
}

// The play state's own wiring: W walks the reported character where the camera
// looks, Space plays the jump, growing and shrinking play their sounds, and F1
// frees the mouse and gives it back.
TEST_F(StateFlowTest, PlayWalksJumpsSoundsAndHoldsTheMouse) {
    // Counts how often a sound was played, so the waits for a count of one also see a short sound
    // that is already over.
    const auto played = [this](proto::AudioSoundEnum sound) {
        return Driver().App().GetAudio().GetPlayedSoundCount(sound);
    };
    // The two steps are used apart below: w[0] presses the key and w[1] lets it go, with a second
    // of walking between them.
    const std::vector<Step> w = PressKey(SDLK_w);
    // The earth attracts (about 10 units/s^2 at its surface), so that the
    // character stands on it, where it can walk and jump.
    std::vector<proto::Element> ground = Ground();
    // With the gravitational constant 6.67e-11 this mass gives about 1.0e5, and divided by a
    // distance of 100 squared that is the 10 units/s^2 named above.
    ground[0].mutable_physic()->set_mass(1.5e15);
    // Puts the character at the same place in every snapshot and changes only its mass.
    const auto standing = [](double mass) {
        return MakeCharacter("me", mass, MakeVector3(0, 101, 0));
    };
    glm::vec3 looking{0.0f};
    // Snapshot 102 repeats the mass of 10 and only brings about a report after the walk. The
    // sounds follow from the later masses: 10 to 12 plays the good one, 12 to 11 the bad one. The
    // jump comes before both, so each wait has one cause.
    Play(Script(
        {ToPlay(),
         {Do("the first snapshot",
             [&] { service_.PushSnapshot(MakeSnapshot(101, {standing(10)}, ground)); }),
          Shows("Mass: 10.00", proto::AUDIO_MUSIC_PLAY, {}), Frames(2),
          Do("where the camera looks",
             [&] {
                 // Read before W goes down, so that the direction is the one the walk starts with.
                 const WorldUniforms seen = ReadWorldUniforms(Driver().App());
                 const glm::vec3 view = seen.camera_target - seen.camera_position;
                 // Takes out the part of the view that points along the up vector, as walking
                 // follows the ground. With a view of (3, -4, 0) and up (0, 1, 0) the dot product
                 // is -4 and (3, 0, 0) is left. This needs an up vector of length one.
                 looking = view - seen.camera_up * glm::dot(view, seen.camera_up);
             }),
          w[0],
          // Held for a second of play, however many frames that takes.
          WaitFor("a second of walking",
                  [held = std::optional<std::chrono::steady_clock::time_point>()]() mutable {
                      const auto now = std::chrono::steady_clock::now();
                      // The time starts at the first poll, not when the script is built, which
                      // would count the way into the game as walking. The lambda is mutable to
                      // keep this value between polls.
                      if (!held) held = now;
                      return now - *held > std::chrono::seconds(1);
                  }),
          w[1],
          Do("a snapshot to report after",
             [&] { service_.PushSnapshot(MakeSnapshot(102, {standing(10)}, ground)); }),
          WaitFor("reported", [this] { return service_.ReportCount() >= 2; })},
         PressKey(SDLK_SPACE),
         {WaitFor("the jump sounds", [&] { return played(proto::AUDIO_SOUND_JUMP) == 1; }),
          Do("grown", [&] { service_.PushSnapshot(MakeSnapshot(103, {standing(12)}, ground)); }),
          WaitFor("the good sound", [&] { return played(proto::AUDIO_SOUND_GOOD) == 1; }),
          Do("shrunk", [&] { service_.PushSnapshot(MakeSnapshot(104, {standing(11)}, ground)); }),
          WaitFor("the bad sound", [&] { return played(proto::AUDIO_SOUND_BAD) == 1; }),
          Do("the game holds the mouse", [] { EXPECT_TRUE(SDL_GetRelativeMouseMode()); })},
         PressKey(SDLK_F1),
         {Do("the windowed view frees it", [] { EXPECT_FALSE(SDL_GetRelativeMouseMode()); }),
          Frames(2), Do("and keeps it free", [] { EXPECT_FALSE(SDL_GetRelativeMouseMode()); })},
         PressKey(SDLK_F1),
         {WaitFor("the game holds it again", [] { return SDL_GetRelativeMouseMode(); })}}));

    const auto reports = service_.WaitForReports(2);
    // Stops the test here if there are too few, because the next line reads the second report.
    ASSERT_GE(reports.size(), 2u);
    // The first report belongs to the snapshot before the walk; the second is the one made after W
    // was released.
    const proto::Vector3& at = reports[1].physic().position();
    const glm::vec3 moved = glm::vec3(at.x(), at.y(), at.z()) - glm::vec3(0.0f, 101.0f, 0.0f);
    // The distance is checked before the direction, since normalizing a vector of length zero
    // gives no usable direction.
    EXPECT_GT(glm::length(moved), 0.05f) << "W did not move the character";
    // The dot product of two unit vectors is the cosine of the angle between them, so above 0.9
    // means within about 26 degrees of the view.
    EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(looking)), 0.9f)
        << "W walked away from where the camera looks";
}

// One value for each state that shows a dialog. A new one needs a case in RouteTo and an entry in
// the list of test cases.
enum class Dialog { kServer, kPing, kCharacter, kDeath, kVictory, kDisconnected };

struct DialogCase {
    std::string name;
    Dialog dialog;
    friend void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }
};

// F1 twice with a dialog open: the dialog shows again and its buttons work.
class DialogAfterF1Test : public StateFlowTest, public testing::WithParamInterface<DialogCase> {
  protected:
    // What one case needs: the steps that open the dialog, a text drawn exactly once while it is
    // open, the steps that answer it, and the log line that proves the answer worked.
    struct Route {
        std::vector<Step> reach;
        std::string shown;
        std::vector<Step> answer;
        // The line the answer leads to, and how often the whole game logs it:
        // a button acting twice would log it once more.
        std::string line;
        std::size_t count;
    };

    // Besides building the steps, this sets the service's answers for some dialogs, so it has to
    // be called before Play.
    Route RouteTo(Dialog dialog) {
        const auto starved = Do(
            "starved", [this] { service_.PushSnapshot(MakeSnapshot(101, {Me(0.5)}, Ground())); });
        const auto grown = Do("grown", [this] {
            service_.PushSnapshot(MakeSnapshot(101, {Me(kVictorySize)}, Ground()));
        });
        switch (dialog) {
            case Dialog::kServer:
                // The title is logged twice in all: at the start and after Cancel.
                return {ToServer(), "Connect",
                        Script({ClickText("Cancel"), {LoggedTwice("Entering title state")}}),
                        "Entering title state", 2};
            case Dialog::kPing:
                // An unanswered ping keeps its dialog open through both presses of F1.
                service_.SetPingsHang(true);
                return {Script({ToServer(), ConnectWithoutTls()}), "Pinging...",
                        Script({ClickText("Cancel"), {Logged("State disconnected entered")}}),
                        "State disconnected entered", 1};
            case Dialog::kCharacter:
                // Here the answer is to fill in the dialog, so typing into the name field is
                // tested after F1 as well as the click on a colour.
                return {Script({ToServer(), ConnectWithoutTls()}), "Select Character",
                        Script({CreateCharacter(), {Logged("Entered play state")}}),
                        "Entered play state", 1};
            case Dialog::kDeath:
                // The character state is entered once on the way to play and once more by Respawn,
                // hence 2.
                return {Script({ToPlay(), {starved}}), "You are dead.",
                        Script({ClickText("Respawn"), {LoggedTwice("Entering character state")}}),
                        "Entering character state", 2};
            case Dialog::kVictory:
                return {Script({ToPlay(), {grown}}), "You are victorious.",
                        Script({ClickText("Exit"), {LoggedTwice("Entering title state")}}),
                        "Entering title state", 2};
            case Dialog::kDisconnected:
                // The failed ping is the shortest way to the disconnected dialog.
                service_.SetPingAnswer(grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"), {});
                return {Script({ToServer(), ConnectWithoutTls()}), "Disconnected from server",
                        Script({ClickText("Cancel"), {LoggedTwice("Entering title state")}}),
                        "Entering title state", 2};
        }
        // Not reached for the values of Dialog, which each return above; it gives the method a
        // result for any other value.
        return {};
    }
};

TEST_P(DialogAfterF1Test, TheDialogComesBackAndItsButtonsWork) {
    Route route = RouteTo(GetParam().dialog);
    const std::string shown = route.shown;
    // Exactly one, so a dialog drawn twice after F1 fails just as a missing one does.
    const auto showing = [shown] { return CountDrawn(shown) == 1; };
    // Waits for the view to change after each F1 before looking for the dialog, otherwise the text
    // of the frame before could satisfy the wait. The ten frames at the end give a button that
    // acts twice time to log its line again.
    Play(Script(
        {route.reach,
         {WaitFor(shown + " shown", showing)},
         PressKey(SDLK_F1),
         {WaitFor("the windowed view", [this] { return Driver().App().GetGui().IsVisible(); }),
          WaitFor(shown + " shown in the windowed view", showing)},
         PressKey(SDLK_F1),
         {WaitFor("the game view", [this] { return !Driver().App().GetGui().IsVisible(); }),
          WaitFor(shown + " shown again", showing),
          Do("the pointer is free", [] { EXPECT_FALSE(SDL_GetRelativeMouseMode()); })},
         route.answer,
         {Frames(10)}}));
    EXPECT_EQ(log_.Count(route.line), route.count);
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogAfterF1Test,
                         testing::Values(DialogCase{"Server", Dialog::kServer},
                                         DialogCase{"Ping", Dialog::kPing},
                                         DialogCase{"Character", Dialog::kCharacter},
                                         DialogCase{"Death", Dialog::kDeath},
                                         DialogCase{"Victory", Dialog::kVictory},
                                         DialogCase{"Disconnected", Dialog::kDisconnected}),
                         CaseName());

// The snapshot holds the ground but no characters. Waiting for the second "not found" line means
// the state has met this more than once and carried on.
TEST_F(StateFlowTest, PlayWithoutTheOwnCharacterSaysSoAndDrawsTheRest) {
    WorldUniforms seen;
    Play(Script({ToPlay(),
                 {Do("a snapshot without me",
                     [&] { service_.PushSnapshot(MakeSnapshot(101, {}, Ground())); }),
                  WaitFor("not found", [this] { return log_.Count("Character me not found") > 1; }),
                  Do("look", [&] { seen = ReadWorldUniforms(Driver().App()); })}}));
    EXPECT_GT(seen.sphere_size, 0);
    // A character missing from the snapshot must not be taken for a dead one.
    EXPECT_EQ(log_.Count("Entering death state"), 0u);
}

TEST_F(StateFlowTest, PingWithoutColoursStopsWithNoColorsFound) {
    service_.SetPingAnswer(grpc::Status::OK, PingAnswer(false));
    // The error leaves the frame loop as an exception through the driver's Play, and ErrorOf
    // returns its text. The 600 frames only keep the loop going until then; if they run out, the
    // text does not match and the test fails.
    EXPECT_EQ(ErrorOf([this] {
                  Driver().Play(Script({ToServer(), ConnectWithoutTls(), {Frames(600)}}));
              }),
              "No colors found?");
}

// A disconnected state whose dialog answered something no button gives.
class StrangeAnswer : public state::StateDisconnected {
  public:
    using StateDisconnected::StateDisconnected;
    // Sets the result just before the base class evaluates it, so the base class's own handling of
    // an unknown value is what gets tested.
    void Update(state::StateMachine& machine) override {
        result_ = 3;
        StateDisconnected::Update(machine);
    }
};

TEST_F(StateFlowTest, UnknownButtonResultStopsTheGame) {
    service_.SetPingAnswer(grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"), {});
    // The client first gets to the real disconnected state, then a step replaces that state with
    // the one above. The error is expected from one of the frames that follow.
    EXPECT_EQ(ErrorOf([this] {
                  Driver().Play(Script(
                      {ToServer(),
                       ConnectWithoutTls(),
                       {Logged("State disconnected entered"),
                        Do("a strange answer",
                           [this] {
                               VelorinApp& app = Driver().App();
                               // The replacement gets a client of its own, built for the same
                               // server and parameters, because the state takes over the ownership
                               // of the one it is given.
                               app.GetStateMachine().ChangeState(std::make_unique<StrangeAnswer>(
                                   app.GetApplication(), app.GetAudio(),
                                   std::make_unique<VelorinClient>(server_.Address(),
                                                                   directory_.Parameter())));
                           }),
                        Frames(600)}}));
              }),
              "Unknown button result?");
}

// Builds the window and the application by hand, without the client's start-up, which is what adds
// the gui plugin. A state entered here therefore has no gui to draw with.
TEST(StateWithoutGuiTest, EnteringWithoutTheGuiPluginFails) {
    auto window = vessa::opengl::CreateSDLWindow(vessa::WindowEnum::NONE, vessa::DeviceEnum::OPENGL,
                                                 {64, 64});
    // Stops here if no window could be made, since the application takes it over in the next line.
    ASSERT_TRUE(window);
    vessa::common::Application application(std::move(window));
    Audio audio(vessa::file::LoadProtoFromJsonFile<proto::ClientAudio>(
        vessa::file::FindFile("asset/json/client_audio.json")));
    // The failure comes while the state machine is being built with its first state, so no frame
    // has to be run.
    EXPECT_EQ(ErrorOf([&] {
                  state::StateMachine machine(
                      std::make_unique<state::StateTitle>(application, audio),
                      proto::ClientParameter{});
              }),
              "No draw gui interface plugin found?");
}

}  // namespace
}  // namespace velorin::test
