#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "client/velorin_app.h"
#include "proto/client_parameter.pb.h"
#include "tests/support/temp_dir.h"

namespace velorin::test {

// A working directory for a whole client: the game's assets, linked, with a
// client parameter file of the test's own. The client finds its files there
// and writes its log.txt there, not into the source tree.
class GameDirectory {
  public:
    // server_name goes into the parameter file; everything else is the game's.
    explicit GameDirectory(const std::string& server_name);
    const std::filesystem::path& Path() const { return directory_.Path(); }
    // The parameter file written, as the client reads it.
    const proto::ClientParameter& Parameter() const { return parameter_; }

  private:
    TempDir directory_{"velorin-game"};
    proto::ClientParameter parameter_;
};

// One step of a scripted game: act runs once, after a frame; done is asked
// after every later frame (from the first frame when there is nothing to do)
// until it holds.
struct Step {
    std::string name;
    std::function<void()> act;
    std::function<bool()> done;
    // Whether done waits for the client or a server, which may never get
    // there: only such a step has Play's time limit. A count of frames ends
    // by itself, however long a frame takes.
    bool may_hang = true;
};

// The whole client in a window of a test's size, played by a script of steps
// through the real window loop: events are pushed into SDL's queue, so the
// key bindings, the GUI plugin and the input handler see them as they would
// see a player's.
class ClientDriver {
  public:
    explicit ClientDriver(const ClientOptions& options = SmallWindow());
    // A 960x540 window, not full screen, the title screen on the system clock.
    static ClientOptions SmallWindow();

    VelorinApp& App() { return *app_; }

    // Runs the loop through the steps, then quits it. Returns "" when every
    // step was done, else which step that may hang was not done within limit.
    // Errors of the client escape.
    std::string Play(const std::vector<Step>& steps,
                     std::chrono::seconds limit = std::chrono::seconds(60));
    // Destroys the client (tear-down) before the test looks at what is left.
    void Close() { app_.reset(); }

  private:
    std::unique_ptr<VelorinApp> app_;
};

// Steps.
Step WaitFor(const std::string& name, std::function<bool()> done);
Step Frames(int count);
// Each key: down, then up a frame later.
std::vector<Step> PressKey(SDL_Keycode key);
// Clicks the middle of the one text line drawn exactly as text (hover, press,
// release), once it is drawn.
std::vector<Step> ClickText(const std::string& text);
// Clicks at offset from the middle of the left edge of that line: into the
// text field a label names, for one.
std::vector<Step> ClickBeside(const std::string& text, float offset);
Step TypeText(const std::string& text);
Step Do(const std::string& name, std::function<void()> act);

// How many lines of the last frame read exactly text.
int CountDrawn(const std::string& text);

// Joins step lists.
std::vector<Step> Script(std::initializer_list<std::vector<Step>> parts);

}  // namespace velorin::test
