#include "engine/opengl/gui/window_logger.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "tests/support/case_name.h"
#include "tests/support/error_of.h"
#include "tests/support/hidden_gui_window.h"

namespace vessa::gui {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using velorin::test::CaseName;
using velorin::test::DrawnText;
using velorin::test::ErrorOf;
using velorin::test::HiddenGuiWindow;

using Rgba = std::array<std::uint8_t, 4>;

constexpr glm::uvec2 kSize = {320, 480};

// The log window, in the windowed presentation, covers the main window but for
// a corner; the logger outlives it.
class WindowLoggerTest : public testing::Test {
  protected:
    void SetUp() override {
        logger_.GetLogger()->set_level(spdlog::level::trace);
        window_.ShowTextures({{"Output", {16, 16}}}, "Output");
        window_.Gui().AddWindow(std::make_unique<WindowLogger>(logger_, "Logger"));
        window_.Frame();
        window_.PlaceWindow("Logger", {0.0f, 0.0f}, glm::vec2(kSize));
        // The texture's window keeps to a corner.
        window_.PlaceWindow("Output", glm::vec2(kSize) - 40.0f, {40.0f, 40.0f});
        window_.Frames(2);
    }

    // The lines the log window shows, top to bottom.
    std::vector<DrawnText> Shown() const {
        std::vector<DrawnText> shown;
        for (const DrawnText& line : window_.Texts()) {
            if (line.window.starts_with("Logger/Scrolling")) shown.push_back(line);
        }
        return shown;
    }
    std::vector<std::string> ShownTexts() const { return velorin::test::TextsOf(Shown()); }

    // Turns the mouse wheel over the log window (up for positive notches).
    void Scroll(int notches) {
        window_.MoveMouse(glm::vec2(kSize) * 0.5f);
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = notches > 0 ? 1 : -1;
        for (int i = 0; i < std::abs(notches); ++i) window_.Send(wheel);
        window_.Frames(2);
    }

    void LogNumbered(int first, int last) {
        for (int n = first; n <= last; ++n) logger_.GetLogger()->info("line-{:03}", n);
    }

    Logger logger_{Logger::GUI_SINK};
    HiddenGuiWindow window_{kSize};
};

TEST_F(WindowLoggerTest, ShowsEveryLineOldestFirstInItsLevelsColour) {
    const auto& log = logger_.GetLogger();
    log->trace("trace line");
    log->debug("debug line");
    log->info("info line");
    log->warn("warn line");
    log->error("error line");
    log->critical("critical line");
    log->log(spdlog::level::off, "off line");
    window_.Frame();

    const std::vector<DrawnText> shown = Shown();
    std::vector<std::string> texts;
    std::vector<Rgba> colours;
    for (const DrawnText& line : shown) {
        texts.push_back(line.text);
        colours.push_back(line.colour);
    }
    EXPECT_THAT(texts, ElementsAre("start logging!", "trace line", "debug line", "info line",
                                   "warn line", "error line", "critical line", "off line"));
    EXPECT_THAT(colours, ElementsAre(Rgba{255, 255, 255, 255},    // info
                                     Rgba{128, 128, 128, 255},    // trace
                                     Rgba{0, 255, 0, 255},        // debug
                                     Rgba{255, 255, 255, 255},    // info
                                     Rgba{255, 255, 128, 255},    // warn
                                     Rgba{255, 128, 128, 255},    // err
                                     Rgba{255, 0, 0, 255},        // critical
                                     Rgba{255, 255, 255, 255}));  // off
    // Top to bottom.
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i].min.y, shown[i - 1].min.y);
    // A log window never asks to be closed.
    EXPECT_FALSE(window_.Gui().GetWindow("Logger").End());
}

TEST_F(WindowLoggerTest, ShowsTheLastHundredLinesOldestFirst) {
    // With "start logging!", 150 lines: the last hundred are line-050 to line-149.
    LogNumbered(1, 149);
    window_.Frames(2);
    // It opens at the newest line, at the bottom.
    ASSERT_FALSE(ShownTexts().empty());
    EXPECT_EQ(ShownTexts().back(), "line-149");

    Scroll(40);
    const std::vector<std::string> top = ShownTexts();
    ASSERT_GT(top.size(), 5u);
    EXPECT_EQ(top.front(), "line-050");
    std::vector<std::string> expected;
    for (int n = 50; n < 50 + static_cast<int>(top.size()); ++n) {
        expected.push_back(fmt::format("line-{:03}", n));
    }
    EXPECT_THAT(top, ElementsAreArray(expected));
}

TEST_F(WindowLoggerTest, FollowsNewLinesUntilScrolledUp) {
    LogNumbered(1, 60);
    window_.Frames(2);
    ASSERT_EQ(ShownTexts().back(), "line-060");
    LogNumbered(61, 65);
    window_.Frames(2);
    EXPECT_EQ(ShownTexts().back(), "line-065");

    // Scrolled up, the view stays where the reader put it.
    Scroll(3);
    const std::vector<std::string> before = ShownTexts();
    ASSERT_FALSE(before.empty());
    ASSERT_NE(before.back(), "line-065");
    LogNumbered(66, 70);
    window_.Frames(2);
    EXPECT_EQ(ShownTexts(), before);

    // Back at the bottom, it follows again.
    Scroll(-40);
    EXPECT_EQ(ShownTexts().back(), "line-070");
    LogNumbered(71, 75);
    window_.Frames(2);
    EXPECT_EQ(ShownTexts().back(), "line-075");
}

struct UnknownLevelCase {
    const char* name;
    int level;
};

// Shown in the test's description instead of the case's bytes.
void PrintTo(const UnknownLevelCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowLoggerLevelTest : public WindowLoggerTest,
                              public testing::WithParamInterface<UnknownLevelCase> {};

INSTANTIATE_TEST_SUITE_P(Levels, WindowLoggerLevelTest,
                         testing::Values(UnknownLevelCase{"AboveOff", 7},
                                         UnknownLevelCase{"Negative", -1}),
                         CaseName());

TEST_P(WindowLoggerLevelTest, AnUnknownLevelStopsTheFrame) {
    const auto level = static_cast<spdlog::level::level_enum>(GetParam().level);
    // The logger and its sink let every level through.
    logger_.GetLogger()->set_level(level);
    for (const auto& sink : logger_.GetLogger()->sinks()) sink->set_level(level);
    logger_.GetLogger()->log(level, "strange line");

    EXPECT_EQ(ErrorOf([&] { window_.Frame(); }), "Unknown log level!");
    // The GUI goes on without the window.
    window_.Gui().DeleteWindow("Logger");
    EXPECT_TRUE(window_.Frame());
}

}  // namespace
}  // namespace vessa::gui
