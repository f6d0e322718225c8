// vessa-view's inspector on a visible window running an example level, as an
// engine developer uses it: the game presentation first, F1 for the log window
// and the level's textures, F1 again to go back.
#include "tools/vessa_view/inspector.h"

#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/application.h"
#include "engine/file.h"
#include "engine/opengl/gui/draw_gui_interface.h"
#include "engine/opengl/window_factory.h"
#include "tests/engine/opengl/window_fakes.h"
#include "tests/support/drawn_items.h"

namespace vessa::view {
namespace {

using opengl::test::PushKey;
using testing::Contains;
using testing::UnorderedElementsAre;
using velorin::test::ReadDrawnImages;
using velorin::test::ReadDrawnTexts;
using velorin::test::TextsOf;
using velorin::test::WindowsOf;

class InspectorTest : public testing::Test {
  protected:
    void SetUp() override {
        auto window = opengl::CreateSDLWindow(WindowEnum::SDL2, DeviceEnum::OPENGL, {320, 240});
        ASSERT_NE(window, nullptr);
        AddInspector(*window);
        window->AddKeyCallback(SDLK_ESCAPE, [] { return false; });
        application_ = std::make_unique<common::Application>(std::move(window));
        application_->Startup(file::FindFile("asset/json/example_mesh.json"));
    }

    // Runs a few frames, pressing the key first (0 for none); the window's
    // loop ends on the Escape pressed in the last frame.
    void RunFrames(SDL_Keycode key) {
        if (key != 0) PushKey(SDL_KEYDOWN, key);
        int frames = 0;
        application_->Run([&frames] {
            if (++frames == 3) PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
        });
    }

    gui::DrawGuiInterface& Gui() {
        return dynamic_cast<gui::DrawGuiInterface&>(
            *application_->GetWindow().GetDevice().GetPluginPtrs().at(0));
    }

    std::unique_ptr<common::Application> application_;
};

TEST_F(InspectorTest, F1SwitchesBetweenTheGameAndTheInspector) {
    // The GUI plugin comes before the level's draw plugin.
    EXPECT_THAT(application_->GetWindow().GetDevice().GetPluginNames(),
                testing::ElementsAre("DrawGuiInterface", testing::_));
    // In the game presentation the device shows the level's picture over the
    // whole window; the GUI draws no second copy of it.
    RunFrames(0);
    EXPECT_FALSE(Gui().IsVisible());
    EXPECT_THAT(WindowsOf(ReadDrawnImages()), testing::IsEmpty());

    RunFrames(SDLK_F1);
    EXPECT_TRUE(Gui().IsVisible());
    EXPECT_THAT(WindowsOf(ReadDrawnImages()), UnorderedElementsAre("Output", "Checker"));
    // The log window, with the level's progress in it.
    EXPECT_THAT(TextsOf(ReadDrawnTexts()), Contains("Logger"));
    EXPECT_THAT(Gui().GetWindowTitles(), testing::ElementsAre("Logger"));

    RunFrames(SDLK_F1);
    EXPECT_FALSE(Gui().IsVisible());
    EXPECT_THAT(WindowsOf(ReadDrawnImages()), testing::IsEmpty());
}

}  // namespace
}  // namespace vessa::view
