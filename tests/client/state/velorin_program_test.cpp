// The game as a player starts it: the velorin program against a velorin-server,
// on the test's own X screen, played with synthetic key presses and mouse clicks
// from the title screen into the world. The test command gives the program a
// private Xvfb screen of the window's size (without a window manager the window
// cannot go full screen, so screen and window must agree).
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file.h"
#include "engine/image.h"
#include "tests/client/state/client_driver.h"
#include "tests/client/test_log.h"
#include "tests/server/child_process.h"
#include "tests/server/server_test_util.h"
#include "tests/support/temp_dir.h"

namespace velorin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Everything here waits for what it needs to see; these only bound the wait on
// a slow, busy machine (the software rasteriser draws a few frames a second).
constexpr auto kStepLimit = 90s;
constexpr auto kToolLimit = 30s;

// Dear ImGui's dark style, which the game's dialogs use.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb kTitleBarActive{41, 74, 122};

fs::path FindProgram(const std::string& name) {
    std::istringstream path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    for (std::string directory; std::getline(path, directory, ':');) {
        const fs::path candidate = fs::path(directory) / name;
        if (fs::exists(candidate)) return candidate;
    }
    throw std::runtime_error(name + " is not installed (scripts/setup.sh installs it).");
}

// The whole X screen, top row first.
class Screen {
  public:
    Screen(int width, int height, std::vector<std::uint8_t> pixels)
        : width_(width), height_(height), pixels_(std::move(pixels)) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb At(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 3;
        return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
    }
    // How many pixels of the rectangle [x0, x1) x [y0, y1) pass test.
    template <typename Test>
    int Count(int x0, int y0, int x1, int y1, Test test) const {
        int count = 0;
        for (int y = std::max(0, y0); y < std::min(y1, height_); ++y) {
            for (int x = std::max(0, x0); x < std::min(x1, width_); ++x) count += test(At(x, y));
        }
        return count;
    }
    void SavePng(const fs::path& file) const {
        vessa::proto::PixelElementSize element;
        element.set_value(vessa::proto::PixelElementSize::BYTE);
        vessa::proto::PixelStructure structure;
        structure.set_value(vessa::proto::PixelStructure::RGB);
        vessa::file::Image image({static_cast<unsigned>(width_), static_cast<unsigned>(height_)},
                                 element, structure);
        // The image writer takes rows bottom first, as OpenGL reads them.
        std::vector<std::uint8_t> copy;
        const std::size_t row = static_cast<std::size_t>(width_) * 3;
        for (int y = height_ - 1; y >= 0; --y) {
            copy.insert(copy.end(), pixels_.begin() + static_cast<std::ptrdiff_t>(y * row),
                        pixels_.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
        }
        image.SetData(copy.data());
        image.SaveImageFile(file.string());
        image.SetData(nullptr);
    }

  private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

// The dialog's own background, nearly black; its widgets and everything
// around it are brighter or coloured.
bool IsDialogBackground(const Rgb& c) {
    return std::max({c.r, c.g, c.b}) < 40 &&
           std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 10;
}
bool IsCheckMark(const Rgb& c) {
    return c.b > 200 && c.r < 120;
}
bool IsRed(const Rgb& c) {
    return c.r > 90 && c.r > 2 * c.g && c.r > 2 * c.b;
}
// The earth's green, which a blue haze turns teal towards the horizon; the
// sky is blue above all.
bool IsGround(const Rgb& c) {
    return c.g > 50 && c.g * 10 > c.r * 13 && c.g > c.b;
}
bool IsWhite(const Rgb& c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

// A dialog as the screen shows it: its title bar and the rows of widgets that
// start at the left edge of its contents, top to bottom.
struct Dialog {
    int left = 0;
    int right = 0;
    std::vector<std::pair<int, int>> rows;  // first and last line of each

    int RowMiddle(std::size_t row) const { return (rows[row].first + rows[row].second) / 2; }
};

std::optional<Dialog> FindDialog(const Screen& screen) {
    // The title bar is the longest run of its colour on one line.
    int best_y = -1;
    int best_x0 = 0;
    int best_length = 0;
    for (int y = 0; y < screen.Height(); ++y) {
        for (int x = 0; x < screen.Width();) {
            int end = x;
            while (end < screen.Width() && screen.At(end, y) == kTitleBarActive) ++end;
            if (end - x > best_length) {
                best_length = end - x;
                best_x0 = x;
                best_y = y;
            }
            x = end + 1;
        }
    }
    if (best_length < 100) return std::nullopt;
    Dialog dialog{best_x0, best_x0 + best_length - 1, {}};
    int y = best_y;
    while (y < screen.Height() && screen.At(best_x0 + 2, y) == kTitleBarActive) ++y;
    // Rows are a frame high, a few lines apart; the dialog ends with a longer
    // gap or with something taller than a frame (what lies around it).
    const int column = best_x0 + 12;
    int gap = 0;
    for (; y < screen.Height() && gap <= 20; ++y) {
        if (IsDialogBackground(screen.At(column, y))) {
            ++gap;
            continue;
        }
        const int first = y;
        while (y < screen.Height() && !IsDialogBackground(screen.At(column, y))) ++y;
        if (y - first > 60) break;
        if (y - first >= 12) dialog.rows.emplace_back(first, y - 1);
        gap = 0;
    }
    return dialog;
}

class VelorinProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{
                VELORIN_SERVER_PATH, "--insecure", "--address", "127.0.0.1:0", "--world",
                fs::absolute(vessa::file::FindFile("asset/json/server_world.json")).string()},
            work_.Path(), work_.Path() / "server.txt");
        const int port = ListeningPort(*server_);
        ASSERT_NE(port, 0) << server_->Output();
        game_ = std::make_unique<GameDirectory>("127.0.0.1:" + std::to_string(port));
        std::istringstream geometry(Tool({"xdotool", "getdisplaygeometry"}));
        geometry >> width_ >> height_;
        ASSERT_GT(width_ * height_, 0) << "no X screen";
    }

    // Runs a tool to its end; its output.
    std::string Tool(std::vector<std::string> arguments) {
        arguments[0] = FindProgram(arguments[0]).string();
        ChildProcess tool(arguments, work_.Path(), work_.Path() / "tool.txt");
        const std::optional<int> code = tool.WaitForExit(kToolLimit);
        const std::string output = tool.Output();
        if (code != 0) throw std::runtime_error(arguments[0] + " failed: " + output);
        return output;
    }

    Screen Capture() {
        const fs::path file = work_.Path() / "screen.rgb";
        Tool({"import", "-window", "root", "-depth", "8", "rgb:" + file.string()});
        const std::string bytes = ReadFile(file);
        return Screen(width_, height_, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }

    // The first screen that passes test; fails the test when none does in time.
    // Between two screens that do not, look_around runs (when given).
    template <typename Test>
    std::optional<Screen> WaitForScreen(const std::string& what, Test test,
                                        const std::function<void()>& look_around = {}) {
        std::optional<Screen> seen;
        const bool found = WaitUntil(
            [&] {
                seen = Capture();
                if (test(*seen)) return true;
                if (look_around) look_around();
                return false;
            },
            kStepLimit);
        if (!found) {
            Save(*seen, "velorin_program_failed.png");
            ADD_FAILURE() << "never saw " << what << " (last screen in " VELORIN_SCREENSHOT_DIR
                          << "/velorin_program_failed.png)\nserver:\n"
                          << server_->Output();
            return std::nullopt;
        }
        return seen;
    }

    // Into the build tree, for a person to look at.
    void Save(const Screen& screen, const std::string& name) {
        // The engine's logger, which the image writer uses, starts its log.txt
        // where it is first used: not in the source tree.
        ScopedWorkingDirectory here(work_.Path());
        screen.SavePng(fs::path(VELORIN_SCREENSHOT_DIR) / name);
    }

    void Click(int x, int y) {
        Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
        // The pointer's arrival and the press are separate frames to the dialogs.
        WaitForFrames(2);
        Tool({"xdotool", "click", "1"});
    }

    // Waits until the client has drawn count frames: its window's title, the
    // rate of the frame before, is set anew with each frame.
    void WaitForFrames(int count) {
        std::istringstream windows(Tool({"xdotool", "search", "--name", "^SDL OpenGL - "}));
        std::string window;
        ASSERT_TRUE(windows >> window) << "no client window";
        std::string title = Tool({"xdotool", "getwindowname", window});
        int changes = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::string now = Tool({"xdotool", "getwindowname", window});
                if (now != title) ++changes;
                title = now;
                return changes >= count;
            },
            kStepLimit))
            << "the client drew no frames";
    }

    TempDir work_{"velorin-program"};
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<GameDirectory> game_;
    int width_ = 0;
    int height_ = 0;
};

bool IsServerDialog(const Screen& screen, const std::optional<Dialog>& dialog, bool ticked) {
    if (!dialog || dialog->rows.size() != 3) return false;
    const auto [top, bottom] = dialog->rows[1];
    const int marks =
        screen.Count(dialog->left, top, dialog->left + 12 + bottom - top, bottom + 1, IsCheckMark);
    return ticked ? marks > 10 : marks == 0;
}

bool IsCharacterDialog(const Screen& screen, const std::optional<Dialog>& dialog) {
    return dialog && dialog->rows.size() == 2 &&
           IsRed(screen.At(dialog->left + 12, dialog->RowMiddle(1)));
}

TEST_F(VelorinProgramTest, PlaysFromTheTitleScreenIntoTheWorld) {
    ChildProcess client({VELORIN_CLIENT_PATH}, game_->Path(), work_.Path() / "client.txt");

    // The title screen is up (drawn over a black screen) before its first frame.
    ASSERT_TRUE(WaitForScreen("the title screen", [](const Screen& screen) {
        return screen.Count(0, 0, screen.Width(), screen.Height(),
                            [](const Rgb& c) { return c.r + c.g + c.b > 60; }) > 1000;
    }));
    Tool({"xdotool", "key", "space"});

    // Server: untick "SSL enable" (the test server speaks plain gRPC), connect.
    std::optional<Screen> screen = WaitForScreen("the server dialog", [](const Screen& s) {
        return IsServerDialog(s, FindDialog(s), true);
    });
    ASSERT_TRUE(screen);
    Dialog dialog = *FindDialog(*screen);
    Click(dialog.left + 22, dialog.RowMiddle(1));
    ASSERT_TRUE(WaitForScreen(
        "SSL unticked", [](const Screen& s) { return IsServerDialog(s, FindDialog(s), false); }));
    Click(dialog.left + 20, dialog.RowMiddle(2));

    // The ping is answered; the character: a name and the first colour, red.
    screen = WaitForScreen("the character dialog",
                           [](const Screen& s) { return IsCharacterDialog(s, FindDialog(s)); });
    ASSERT_TRUE(screen);
    dialog = *FindDialog(*screen);
    const auto white_in_name_row = [&dialog](const Screen& s, int right) {
        return s.Count(dialog.left, dialog.rows[0].first, right, dialog.rows[0].second + 1,
                       IsWhite);
    };
    const int label = white_in_name_row(*screen, dialog.right);
    Click(dialog.left + 40, dialog.RowMiddle(0));
    // The field takes the keys once its text cursor shows (it blinks).
    ASSERT_TRUE(WaitForScreen("the text cursor", [&](const Screen& s) {
        return white_in_name_row(s, dialog.left + 30) >= 10;
    }));
    Tool({"xdotool", "type", "--delay", "50", "tester"});
    ASSERT_TRUE(WaitForScreen("the name typed", [&](const Screen& s) {
        return white_in_name_row(s, dialog.right) >= label + 200;
    }));
    Click(dialog.left + 12, dialog.RowMiddle(1));
    ASSERT_TRUE(server_->WaitForOutput("join: tester", kStepLimit)) << server_->Output();

    // Play: walk, look around, boost and jump.
    Tool({"xdotool", "keydown", "w"});
    Tool({"xdotool", "mousemove_relative", "--", "40", "0"});
    Tool({"xdotool", "click", "1"});
    Tool({"xdotool", "key", "space"});
    Tool({"xdotool", "keyup", "w"});

    // The world: the earth fills the lower third, the sky the upper third, and
    // the red character stands in the middle (the head-up display shows its
    // colour too, but in a corner). The camera starts looking a way of its
    // own choosing, which a hill or another planet may block: like a player,
    // the test turns it with the mouse until the view is clear.
    screen = WaitForScreen(
        "the ground and the character",
        [](const Screen& s) {
            const int w = s.Width();
            const int h = s.Height();
            const int ground = s.Count(0, h * 2 / 3, w, h, IsGround);
            const int sky = s.Count(0, 0, w, h / 3, IsGround);
            const int character = s.Count(w / 3, h / 4, w * 2 / 3, h * 3 / 4, IsRed);
            return ground > w * (h / 3) * 3 / 4 && sky < w * (h / 3) / 20 && character > 400;
        },
        [this] {
            Tool({"xdotool", "mousemove_relative", "--", "90", "0"});
        });
    ASSERT_TRUE(screen);
    Save(*screen, "velorin_program_play.png");

    Tool({"xdotool", "key", "Escape"});
    EXPECT_EQ(client.WaitForExit(kStepLimit), 0) << client.Output();
    // The log is written when the program ends.
    const std::string log = ReadFile(game_->Path() / "log.txt");
    std::size_t at = 0;
    for (const std::string line :
         {"Space key pressed", "Entering server state", "Entering ping state",
          "Entering character state", "Entered play state", "Exited play state"}) {
        const std::size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " not logged after the lines before";
        at = found == std::string::npos ? at : found;
    }
    server_->Signal(SIGINT);
    EXPECT_EQ(server_->WaitForExit(), 0) << server_->Output();
}

}  // namespace
}  // namespace velorin::test
