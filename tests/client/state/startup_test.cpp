// Start-up and tear-down of the whole client, in this process.
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "client/velorin_app.h"
#include "tests/client/state/client_driver.h"
#include "tests/client/test_log.h"
#include "tests/support/temp_dir.h"

namespace velorin::test {
namespace {

// The working directory is an empty folder, so the asset lookup fails after the window has been
// opened. RunClient then turns the error into one call of the callback and the return value -2.
TEST(StartupTest, MissingClientParametersEndTheGameWithTheirMessageAndMinusTwo) {
    TempDir empty("velorin-empty");
    ScopedWorkingDirectory working_directory(empty.Path());
    std::vector<std::string> reported;
    EXPECT_EQ(RunClient([&](const std::string& message) { reported.push_back(message); }), -2);
    // Comparing the whole list also fails the test if the message is reported twice.
    EXPECT_EQ(reported, (std::vector<std::string>{
                            "Could not find any element: [asset/json/client_parameter.json]."}));
    // The window that was already open is gone again, and SDL with it.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(StartupTest, GuiWindowsKeyBindingsAndPluginsAreInPlace) {
    GameDirectory directory("127.0.0.1:1");
    ScopedWorkingDirectory working_directory(directory.Path());
    // Declared before the driver, so that it is in place when the client starts to log.
    LogMark log;
    ClientDriver driver;
    vessa::gui::DrawGuiInterface& gui = driver.App().GetGui();
    EXPECT_EQ(gui.GetWindowTitles(), (std::vector<std::string>{"Logger", "Stats"}));
    EXPECT_FALSE(gui.IsVisible());
    EXPECT_TRUE(gui.IsKeyboardPassthrough());
    // The comparison covers the order as well: the gui plugin comes before the one that draws the
    // application.
    EXPECT_EQ(driver.App().GetApplication().GetWindow().GetDevice().GetPluginNames(),
              (std::vector<std::string>{"DrawGuiInterface", "ApplicationDraw"}));
    // ImGui keeps its style in the current context, so this can only be read while the driver's
    // client is alive. The expected value is black at half opacity.
    const ImVec4 dim = ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg];
    EXPECT_EQ((std::vector<float>{dim.x, dim.y, dim.z, dim.w}),
              (std::vector<float>{0.0f, 0.0f, 0.0f, 0.5f}));

    vessa::WindowInterface& window = driver.App().GetApplication().GetWindow();
    std::vector<bool> relative;
    std::vector<vessa::FullScreenEnum> modes;
    // Samples the mouse mode and the window mode together, so both lists end up with one entry per
    // recorded key press, four in all.
    const auto record = [&] {
        relative.push_back(SDL_GetRelativeMouseMode() == SDL_TRUE);
        modes.push_back(window.GetFullScreenEnum());
    };
    // F1 twice, F11 twice, then Escape ends the loop by itself.
    EXPECT_EQ(driver.Play(Script({PressKey(SDLK_F1),
                                  {Do("after F1", record)},
                                  PressKey(SDLK_F1),
                                  {Do("after F1 again", record)},
                                  PressKey(SDLK_F11),
                                  {Do("after F11", record)},
                                  PressKey(SDLK_F11),
                                  {Do("after F11 again", record)},
                                  PressKey(SDLK_ESCAPE),
                                  {WaitFor("the loop ends", [] { return false; })}})),
              "");
    // The title screen never holds the mouse, whatever F1 does.
    EXPECT_EQ(relative, (std::vector<bool>{false, false, false, false}));
    // F1 leaves the window mode alone in the first two entries; the first F11 goes to full screen
    // and the second comes back.
    EXPECT_EQ(modes,
              (std::vector<vessa::FullScreenEnum>{
                  vessa::FullScreenEnum::WINDOW, vessa::FullScreenEnum::WINDOW,
                  vessa::FullScreenEnum::FULLSCREEN_DESKTOP, vessa::FullScreenEnum::WINDOW}));
    // Tear-down exits the current state first.
    driver.Close();
    // Checked only after Close, because the exit line is written during tear-down. A count of one
    // also shows that the state was not exited twice.
    EXPECT_EQ(log.Count("Exiting title state"), 1u);
}

}  // namespace
}  // namespace velorin::test
