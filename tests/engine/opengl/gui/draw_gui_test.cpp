#include "engine/opengl/gui/sdl2_opengl_draw_gui.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/bind_interface.h"
#include "engine/opengl/gui/create_draw_gui.h"
#include "engine/opengl/texture.h"
#include "tests/engine/opengl/gui/recording_window.h"
#include "tests/support/case_name.h"
#include "tests/support/error_of.h"
#include "tests/support/hidden_gui_window.h"

namespace vessa::opengl::gui {
namespace {

using test::Journal;
using test::RecordingWindow;
using testing::ElementsAre;
using testing::IsEmpty;
using velorin::test::CaseName;
using velorin::test::DrawnImage;
using velorin::test::DrawnText;
using velorin::test::ErrorOf;
using velorin::test::HiddenGuiWindow;
using velorin::test::SolidTexture;
using velorin::test::TextsOf;
using velorin::test::WindowsOf;

using Rgba = std::array<std::uint8_t, 4>;

constexpr glm::uvec2 kSize = {320, 240};
const glm::vec4 kOutputColour = {0.2f, 0.4f, 0.6f, 1.0f};
// kOutputColour in 8-bit channels.
constexpr Rgba kOutputPixel = {51, 102, 153, 255};

// The image drawn in that window; throws when there is none.
DrawnImage ImageIn(const std::vector<DrawnImage>& images, const std::string& window) {
    for (const DrawnImage& image : images) {
        if (image.window == window) return image;
    }
    throw std::runtime_error("No image in window " + window);
}

glm::vec2 CentreOf(const DrawnImage& image) {
    return (image.min + image.max) * 0.5f;
}

class DrawGuiTest : public testing::Test {
  protected:
    // The level: "Output" (the default texture, as large as the window),
    // "Wide" (2:1) and the cube map "Sky".
    void ShowLevel() {
        window_.ShowTextures({{"Output", kSize, kOutputColour},
                              {"Wide", {200, 100}, {1.0f, 0.0f, 0.0f, 1.0f}},
                              {"Sky", {16, 16}, {0.0f, 1.0f, 0.0f, 1.0f}, true}},
                             "Output");
    }

    RecordingWindow* AddWindow(const std::string& name, const std::string& label = "") {
        auto window = std::make_unique<RecordingWindow>(name, journal_, label);
        RecordingWindow* pointer = window.get();
        gui_.AddWindow(std::move(window));
        return pointer;
    }
    RecordingWindow* AddOverlay(const std::string& name, glm::vec2 position, glm::vec2 size,
                                const std::string& label = "") {
        auto window = std::make_unique<RecordingWindow>(name, journal_, label);
        RecordingWindow* pointer = window.get();
        gui_.AddOverlayWindow(position, size, std::move(window));
        return pointer;
    }
    RecordingWindow* AddModal(const std::string& name, const std::string& label = "") {
        auto window = std::make_unique<RecordingWindow>(name, journal_, label);
        RecordingWindow* pointer = window.get();
        gui_.AddModalWindow(std::move(window));
        return pointer;
    }

    // The OpenGL name of a level texture, which ImGui draws it by.
    std::uintptr_t GlName(const std::string& texture) {
        LevelInterface& level = window_.Device().GetLevel();
        return dynamic_cast<const BindInterface&>(
                   level.GetTextureFromId(level.GetIdFromName(texture)))
            .GetId();
    }

    // Declared first: the windows note their destruction in it.
    Journal journal_;
    HiddenGuiWindow window_{kSize};
    vessa::gui::DrawGuiInterface& gui_ = window_.Gui();
};

TEST_F(DrawGuiTest, StartsWindowedWithoutPassthroughUnderItsPluginName) {
    EXPECT_EQ(gui_.GetName(), "DrawGuiInterface");
    EXPECT_TRUE(gui_.IsVisible());
    EXPECT_FALSE(gui_.IsKeyboardPassthrough());
    gui_.SetVisible(false);
    gui_.SetKeyboardPassthrough(true);
    gui_.SetName("Gui");
    EXPECT_FALSE(gui_.IsVisible());
    EXPECT_TRUE(gui_.IsKeyboardPassthrough());
    EXPECT_EQ(gui_.GetName(), "Gui");
}

TEST_F(DrawGuiTest, WindowedPresentationShowsSubWindowsAndEveryFlatTexture) {
    ShowLevel();
    AddWindow("beta");
    AddWindow("alpha");
    AddOverlay("hud", {0.0f, 0.0f}, {100.0f, 40.0f});
    ASSERT_TRUE(window_.Frame());

    // Sub-windows in name order; the overlay is not drawn. (New windows show
    // from their second frame, once ImGui has measured them.)
    EXPECT_THAT(journal_, ElementsAre("draw alpha", "draw beta"));
    window_.Frame();
    EXPECT_EQ(window_.FindTexts("alpha").at(0).window, "alpha");
    EXPECT_EQ(window_.FindTexts("beta").at(0).window, "beta");
    EXPECT_THAT(window_.FindTexts("hud"), IsEmpty());

    // Every two-dimensional texture in a window of its name, flipped
    // vertically and keeping its aspect ratio; the cube map is left out.
    const std::vector<DrawnImage> images = window_.Images();
    EXPECT_THAT(WindowsOf(images), testing::UnorderedElementsAre("Output", "Wide"));
    EXPECT_EQ(ImageIn(images, "Output").texture, GlName("Output"));
    EXPECT_EQ(ImageIn(images, "Wide").texture, GlName("Wide"));
    for (const DrawnImage& image : images) {
        EXPECT_EQ(image.uv_min, glm::vec2(0.0f, 1.0f));
        EXPECT_EQ(image.uv_max, glm::vec2(1.0f, 0.0f));
    }

    // The four windows first open in a 2 x 2 grid of 160 x 120 cells:
    // alpha, beta, Output, then Wide in the bottom right cell.
    EXPECT_LT(window_.FindTexts("alpha").at(0).max.x, 160.0f);
    EXPECT_LT(window_.FindTexts("alpha").at(0).max.y, 120.0f);
    EXPECT_GT(window_.FindTexts("beta").at(0).min.x, 160.0f);
    EXPECT_LT(window_.FindTexts("beta").at(0).max.y, 120.0f);
    const DrawnImage output = ImageIn(images, "Output");
    EXPECT_LE(output.max.x, 160.0f);
    EXPECT_GE(output.min.y, 120.0f);
    const DrawnImage wide = ImageIn(images, "Wide");
    EXPECT_GE(wide.min.x, 160.0f);
    EXPECT_GE(wide.min.y, 120.0f);
    // As wide as the cell allows: 160 pixels less ImGui's padding of 8 on
    // either side.
    const glm::vec2 wide_size = wide.max - wide.min;
    EXPECT_NEAR(wide_size.x, 144.0f, 1.0f);
    EXPECT_NEAR(wide_size.x / wide_size.y, 2.0f, 0.01f);
}

TEST_F(DrawGuiTest, GamePresentationShowsTheDefaultTextureAndTheOverlaysOnTop) {
    ShowLevel();
    gui_.SetVisible(false);
    AddWindow("Logger");
    AddOverlay("title", {40.0f, 100.0f}, {200.0f, 60.0f});
    AddOverlay("status", {10.0f, 20.0f}, {100.0f, 30.0f});
    ASSERT_TRUE(window_.Frame());

    // Overlays in name order; the sub-window is not drawn.
    EXPECT_THAT(journal_, ElementsAre("draw status", "draw title"));
    EXPECT_THAT(window_.FindTexts("Logger"), IsEmpty());

    // The default texture fills the window, where the device shows it: the
    // GUI draws no picture of its own, neither that nor any other texture.
    EXPECT_THAT(window_.Images(), IsEmpty());

    // Each overlay's contents lie in its own place.
    for (const auto& [name, position, size] :
         {std::tuple{"status", glm::vec2(10.0f, 20.0f), glm::vec2(100.0f, 30.0f)},
          std::tuple{"title", glm::vec2(40.0f, 100.0f), glm::vec2(200.0f, 60.0f)}}) {
        const std::vector<DrawnText> found = window_.FindTexts(name);
        ASSERT_EQ(found.size(), 1u) << name;
        EXPECT_EQ(found[0].window, name);
        EXPECT_GE(found[0].min.x, position.x) << name;
        EXPECT_GE(found[0].min.y, position.y) << name;
        EXPECT_LE(found[0].max.x, position.x + size.x) << name;
        EXPECT_LE(found[0].max.y, position.y + size.y) << name;
    }
}

struct ScreenshotCase {
    const char* name;
    glm::uvec2 texture_size;
    // Where the texture must show, and where the window's background must.
    glm::uvec4 texture_area;
    glm::uvec4 background_area;
};

// Shown in the test's description instead of the case's bytes.
void PrintTo(const ScreenshotCase& c, std::ostream* out) {
    *out << c.name;
}

class GameScreenshotTest : public DrawGuiTest,
                           public testing::WithParamInterface<ScreenshotCase> {};

// The window's corners are rounded and its border is drawn over the image's
// edge, so the areas keep 6 pixels away from the edges.
INSTANTIATE_TEST_SUITE_P(
    Textures, GameScreenshotTest,
    testing::Values(
        // As large as the window: fills it.
        ScreenshotCase{"WindowSized", kSize, {6, 6, kSize.x - 12, kSize.y - 12}, {0, 0, 0, 0}},
        // Square in a 4:3 window: as high as the window, on the left.
        ScreenshotCase{"Square", {100, 100}, {6, 6, 228, 228}, {246, 6, 68, 228}}),
    CaseName());

TEST_P(GameScreenshotTest, ShowsTheDefaultTextureFittedIntoTheWindow) {
    const ScreenshotCase& screenshot = GetParam();
    window_.ShowTextures({{"Output", screenshot.texture_size, kOutputColour},
                          {"Other", kSize, {1.0f, 0.0f, 0.0f, 1.0f}}},
                         "Output");
    gui_.SetVisible(false);
    ASSERT_TRUE(window_.FrameAsTheGame());

    const glm::uvec4 area = screenshot.texture_area;
    const auto pixels = window_.ReadPixels(area);
    const auto wrong = std::count_if(pixels.begin(), pixels.end(),
                                     [](const Rgba& pixel) { return pixel != kOutputPixel; });
    EXPECT_EQ(wrong, 0) << "of " << pixels.size() << " pixels";
    if (screenshot.background_area.z > 0) {
        // ImGui's dark window background, not the texture.
        for (const Rgba& pixel : window_.ReadPixels(screenshot.background_area)) {
            ASSERT_LT(pixel[2], 40);
        }
    }
}

// A texture whose shown region is a part of it (a level drawing at a lower
// resolution) shows only that part, in both presentations: in the windowed one
// as an image of the part's shape, in the game one through the device when the
// part fills the window, else as a fitted image of the part.
TEST_F(DrawGuiTest, OnlyTheShownRegionOfATextureIsShown) {
    ShowLevel();
    LevelInterface& level = window_.Device().GetLevel();
    auto& output = dynamic_cast<vessa::opengl::Texture&>(
        level.GetTextureFromId(level.GetIdFromName("Output")));
    output.SetShownRegion({0.5f, 0.5f});

    gui_.SetVisible(true);
    ASSERT_TRUE(window_.Frame());
    std::vector<DrawnImage> images;
    for (const DrawnImage& image : window_.Images()) {
        if (image.window == "Output") images.push_back(image);
    }
    ASSERT_EQ(images.size(), 1u);
    // Half a texel short of the half on each axis, flipped vertically.
    EXPECT_NEAR(images[0].uv_min.x, 0.0f, 1e-6f);
    EXPECT_NEAR(images[0].uv_min.y, 0.5f - 0.5f / kSize.y, 1e-6f);
    EXPECT_NEAR(images[0].uv_max.x, 0.5f - 0.5f / kSize.x, 1e-6f);
    EXPECT_NEAR(images[0].uv_max.y, 0.0f, 1e-6f);
    const glm::vec2 shown = images[0].max - images[0].min;
    EXPECT_NEAR(shown.x / shown.y, static_cast<float>(kSize.x) / kSize.y, 0.02f);

    gui_.SetVisible(false);
    ASSERT_TRUE(window_.Frame());
    EXPECT_THAT(window_.Images(), IsEmpty()) << "half of each axis still has the window's shape";

    output.SetShownRegion({0.5f, 1.0f});
    ASSERT_TRUE(window_.Frame());
    images = window_.Images();
    ASSERT_THAT(WindowsOf(images), ElementsAre("Output - <fullscreen>"));
    EXPECT_NEAR(images[0].uv_max.x, 0.5f - 0.5f / kSize.x, 1e-6f);
    EXPECT_NEAR(images[0].uv_min.y, 1.0f, 1e-6f);
    EXPECT_NEAR(images[0].max.y - images[0].min.y, kSize.y, 2.0f);
}

// Under a picture that fills the game view, the window's background would be
// hidden: it is left out, so a transparent picture shows what lies beneath (the
// device's own picture in the game; the cleared screen here).
TEST_F(DrawGuiTest, AFillingPictureHasNoWindowBackgroundBehindIt) {
    window_.ShowTextures({{"Output", kSize, {1.0f, 1.0f, 1.0f, 0.0f}}}, "Output");
    gui_.SetVisible(false);
    ASSERT_TRUE(window_.Frame());
    for (const Rgba& pixel : window_.ReadPixels({6, 6, kSize.x - 12, kSize.y - 12})) {
        ASSERT_EQ(pixel, (Rgba{0, 0, 0, 255}));
    }
}

// In the windowed presentation only the windows show: the device's picture,
// drawn over the whole screen first, does not show around them.
TEST_F(DrawGuiTest, TheWindowedPresentationShowsNothingBehindItsWindows) {
    ShowLevel();
    gui_.SetVisible(true);
    ASSERT_TRUE(window_.Frame());
    window_.PlaceWindow("Output", {0.0f, 0.0f}, {100.0f, 80.0f});
    window_.PlaceWindow("Wide", {0.0f, 90.0f}, {100.0f, 80.0f});
    ASSERT_TRUE(window_.FrameAsTheGame());
    const auto pixels = window_.ReadPixels({160, 10, 150, 220});
    const auto picture = std::count(pixels.begin(), pixels.end(), kOutputPixel);
    EXPECT_EQ(picture, 0) << "of " << pixels.size() << " pixels beside the windows";

    // The game presentation is the device's picture.
    gui_.SetVisible(false);
    ASSERT_TRUE(window_.FrameAsTheGame());
    const auto game = window_.ReadPixels({160, 10, 150, 220});
    EXPECT_EQ(std::count(game.begin(), game.end(), kOutputPixel),
              static_cast<std::ptrdiff_t>(game.size()));
}

TEST_F(DrawGuiTest, ModalOpensOnceAndIsDestroyedOnTheFrameItsEndIsTrue) {
    ShowLevel();
    gui_.SetVisible(false);
    RecordingWindow* dialog = AddModal("Question", "Really?");
    window_.Frames(2);
    EXPECT_THAT(journal_,
                ElementsAre("draw Really?", "end Really?", "draw Really?", "end Really?"));
    EXPECT_EQ(window_.FindTexts("Really?").size(), 1u);

    journal_.clear();
    dialog->end_result = true;
    window_.Frame();
    EXPECT_THAT(journal_, ElementsAre("draw Really?", "end Really?", "~Really?"));
    window_.Frame();
    EXPECT_THAT(journal_, ElementsAre("draw Really?", "end Really?", "~Really?"));
    EXPECT_THAT(window_.FindTexts("Really?"), IsEmpty());

    // The next dialog opens again, whatever its name.
    journal_.clear();
    AddModal("Question", "Once more?");
    window_.Frames(2);
    EXPECT_THAT(journal_, ElementsAre("draw Once more?", "end Once more?", "draw Once more?",
                                      "end Once more?"));
    EXPECT_EQ(window_.FindTexts("Once more?").size(), 1u);
}

TEST_F(DrawGuiTest, ADialogShowsItsWholeTitleAndPadsItsWidgets) {
    ShowLevel();
    gui_.SetVisible(false);
    AddModal("A question with a long title", "Ok");
    window_.Frames(2);
    const auto titles = window_.FindTexts("A question with a long title");
    const auto labels = window_.FindTexts("Ok");
    ASSERT_EQ(titles.size(), 1u);
    ASSERT_EQ(labels.size(), 1u);
    // The title sits one frame padding in from the dialog's border, the widgets
    // one window padding, which the style makes the larger of the two.
    EXPECT_GT(labels[0].min.x, titles[0].min.x);
}

TEST_F(DrawGuiTest, ReplacingAnOpenModalShowsTheReplacement) {
    ShowLevel();
    AddModal("Question", "first");
    window_.Frames(2);

    journal_.clear();
    AddModal("Question", "second");
    EXPECT_THAT(journal_, ElementsAre("~first"));
    window_.Frames(2);
    EXPECT_THAT(journal_,
                ElementsAre("~first", "draw second", "end second", "draw second", "end second"));
    EXPECT_EQ(window_.FindTexts("second").size(), 1u);

    // A dialog of another name replaces the open popup: it shows as well.
    journal_.clear();
    AddModal("Other", "third");
    window_.Frames(2);
    EXPECT_THAT(journal_,
                ElementsAre("~second", "draw third", "end third", "draw third", "end third"));
    EXPECT_EQ(window_.FindTexts("third").size(), 1u);
    EXPECT_THAT(window_.FindTexts("second"), IsEmpty());
}

// The game view's window has another title in each presentation; the dialog
// follows every switch, back and forth, and stays usable.
TEST_F(DrawGuiTest, ADialogShowsInBothPresentationsAcrossSwitches) {
    ShowLevel();
    gui_.SetVisible(false);
    AddModal("Question", "Really?");
    for (const bool visible : {false, true, false, true, false}) {
        gui_.SetVisible(visible);
        journal_.clear();
        window_.Frames(2);
        EXPECT_THAT(journal_,
                    ElementsAre("draw Really?", "end Really?", "draw Really?", "end Really?"))
            << (visible ? "windowed" : "game");
        EXPECT_EQ(window_.FindTexts("Really?").size(), 1u) << (visible ? "windowed" : "game");
    }
}

// Without a two-dimensional default texture there is no game view: no dialog
// is shown and nothing counts as the game view under the mouse.
TEST_F(DrawGuiTest, ACubeMapDefaultTextureGivesNoModalAndNoGameView) {
    window_.ShowTextures({{"Sky", {16, 16}, {0.0f, 1.0f, 0.0f, 1.0f}, true},
                          {"Other", {64, 64}, {1.0f, 0.0f, 0.0f, 1.0f}}},
                         "Sky");
    AddModal("Question");
    window_.Frames(2);
    const std::vector<DrawnImage> images = window_.Images();
    ASSERT_THAT(WindowsOf(images), ElementsAre("Other"));
    window_.MoveMouse(CentreOf(images[0]));
    window_.Frame();

    EXPECT_THAT(journal_, IsEmpty());
    ASSERT_TRUE(ImGui::GetIO().WantCaptureMouse);
    EXPECT_TRUE(window_.MoveMouse(CentreOf(images[0])));

    gui_.SetVisible(false);
    window_.Frames(2);
    EXPECT_THAT(window_.Images(), IsEmpty());
    EXPECT_THAT(journal_, IsEmpty());
}

// ImGui 1.86 stops the program when a window appears after a modal popup in
// the popup's first frame; the plugin orders its windows so that this cannot
// happen, whatever arrives with the dialog.
TEST_F(DrawGuiTest, ADialogMayArriveWithNewWindows) {
    ShowLevel();
    gui_.SetVisible(false);
    AddOverlay("hud", {0.0f, 0.0f}, {100.0f, 30.0f});
    AddModal("Question", "Really?");
    window_.Frames(2);
    EXPECT_EQ(window_.FindTexts("hud").size(), 1u);
    EXPECT_EQ(window_.FindTexts("Really?").size(), 1u);

    // Switching presentations brings up every texture and sub-window at once,
    // next to a new dialog.
    AddModal("Again", "Sure?");
    AddWindow("Logger", "log lines");
    gui_.SetVisible(true);
    window_.Frames(2);
    EXPECT_EQ(window_.FindTexts("log lines").size(), 1u);
    EXPECT_THAT(WindowsOf(window_.Images()), testing::UnorderedElementsAre("Output", "Wide"));
}

TEST_F(DrawGuiTest, QuitIsNeverConsumed) {
    ShowLevel();
    AddModal("Question");
    window_.Frames(2);
    // The dialog takes the keyboard...
    ASSERT_TRUE(window_.KeyDown(SDL_SCANCODE_A));
    // ...but never the quit request.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(window_.Send(quit));
}

TEST_F(DrawGuiTest, PassthroughConsumesNothingButImGuiStillReceivesEverything) {
    ShowLevel();
    AddModal("Question");
    window_.Frames(2);
    gui_.SetKeyboardPassthrough(true);
    ImGuiIO& io = ImGui::GetIO();

    EXPECT_FALSE(window_.KeyDown(SDL_SCANCODE_A));
    EXPECT_TRUE(io.KeysDown[SDL_SCANCODE_A]);
    EXPECT_FALSE(window_.KeyUp(SDL_SCANCODE_A));
    EXPECT_FALSE(io.KeysDown[SDL_SCANCODE_A]);
    EXPECT_FALSE(window_.TypeText("x"));
    EXPECT_THAT(
        std::vector<ImWchar>(io.InputQueueCharacters.begin(), io.InputQueueCharacters.end()),
        testing::Contains(ImWchar('x')));
    EXPECT_FALSE(window_.MoveMouse({5.0f, 5.0f}));
    EXPECT_FALSE(window_.PressMouse());

    gui_.SetKeyboardPassthrough(false);
    EXPECT_TRUE(window_.KeyDown(SDL_SCANCODE_B));
}

TEST_F(DrawGuiTest, TheGameViewUnderTheMouseGetsTheInput) {
    ShowLevel();
    gui_.SetVisible(false);
    const glm::vec2 centre = glm::vec2(kSize) * 0.5f;
    window_.MoveMouse(centre);
    window_.Frames(2);
    const ImGuiIO& io = ImGui::GetIO();

    // ImGui would take the mouse over its window, yet the game gets it.
    ASSERT_TRUE(io.WantCaptureMouse);
    EXPECT_FALSE(window_.MoveMouse(centre));
    EXPECT_FALSE(window_.KeyDown(SDL_SCANCODE_W));
    EXPECT_FALSE(window_.PressMouse());

    // A dialog over the game view takes the input from the game.
    AddModal("Question");
    window_.Frames(2);
    ASSERT_TRUE(io.WantCaptureKeyboard);
    EXPECT_TRUE(window_.KeyDown(SDL_SCANCODE_W));
    EXPECT_TRUE(window_.MoveMouse(centre));

    // The mouse leaving the window leaves ImGui without a mouse position.
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    window_.Send(leave);
    window_.Frame();
    EXPECT_FALSE(ImGui::IsMousePosValid());
}

TEST_F(DrawGuiTest, OnlyTheDefaultTexturesWindowIsTheGameView) {
    ShowLevel();
    window_.Frame();
    window_.PlaceWindow("Output", {0.0f, 0.0f}, {150.0f, 120.0f});
    window_.PlaceWindow("Wide", {160.0f, 0.0f}, {150.0f, 120.0f});
    window_.Frame();
    const std::vector<DrawnImage> images = window_.Images();

    const glm::vec2 wide = CentreOf(ImageIn(images, "Wide"));
    window_.MoveMouse(wide);
    window_.Frame();
    EXPECT_TRUE(window_.MoveMouse(wide));

    const glm::vec2 output = CentreOf(ImageIn(images, "Output"));
    window_.MoveMouse(output);
    window_.Frame();
    EXPECT_FALSE(window_.MoveMouse(output));
}

TEST_F(DrawGuiTest, ClicksReachWidgetsThroughSyntheticEvents) {
    ShowLevel();
    gui_.SetVisible(false);
    bool clicked = false;
    RecordingWindow* dialog = AddModal("Question", "Really?");
    dialog->action = [&] {
        if (ImGui::Button("Yes")) clicked = true;
    };
    window_.Frames(2);
    window_.ClickText("Yes");
    EXPECT_TRUE(clicked);
}

TEST_F(DrawGuiTest, DuplicateNamesAreDroppedSilently) {
    RecordingWindow* hud = AddOverlay("Stats", {0.0f, 0.0f}, {10.0f, 10.0f}, "first hud");
    AddOverlay("Stats", {5.0f, 5.0f}, {10.0f, 10.0f}, "second hud");
    EXPECT_EQ(&gui_.GetWindow("Stats"), hud);
    RecordingWindow* stats = AddWindow("Stats", "first stats");
    AddWindow("Stats", "second stats");
    EXPECT_THAT(journal_, ElementsAre("~second hud", "~second stats"));

    // A sub-window and an overlay may share a name; the sub-window is found
    // first, and deleting the name removes both.
    EXPECT_EQ(&gui_.GetWindow("Stats"), stats);
    gui_.DeleteWindow("Stats");
    EXPECT_THAT(journal_,
                ElementsAre("~second hud", "~second stats", "~first stats", "~first hud"));
    EXPECT_EQ(ErrorOf([&] { gui_.GetWindow("Stats"); }),
              "Cannot find the window with the name: Stats");
}

TEST_F(DrawGuiTest, GetWindowFindsOverlaysAndTitlesListOnlySubWindows) {
    AddWindow("beta");
    AddWindow("alpha");
    RecordingWindow* hud = AddOverlay("hud", {0.0f, 0.0f}, {10.0f, 10.0f});
    EXPECT_THAT(gui_.GetWindowTitles(), ElementsAre("alpha", "beta"));
    EXPECT_EQ(&gui_.GetWindow("hud"), hud);
    EXPECT_EQ(ErrorOf([&] { gui_.GetWindow("nowhere"); }),
              "Cannot find the window with the name: nowhere");

    gui_.DeleteWindow("nowhere");
    gui_.DeleteWindow("hud");
    EXPECT_THAT(gui_.GetWindowTitles(), ElementsAre("alpha", "beta"));
    EXPECT_THAT(journal_, ElementsAre("~hud"));
}

TEST_F(DrawGuiTest, NamelessWindowsAreRefused) {
    const std::string nameless = "Cannot create a sub window without a name!";
    EXPECT_EQ(ErrorOf([&] { AddWindow("", "window"); }), nameless);
    EXPECT_EQ(ErrorOf([&] { AddOverlay("", {0.0f, 0.0f}, {1.0f, 1.0f}, "overlay"); }), nameless);
    // A dialog's name is its popup's title, which ImGui cannot do without.
    EXPECT_EQ(ErrorOf([&] { AddModal("", "dialog"); }), nameless);
    EXPECT_THAT(journal_, ElementsAre("~window", "~overlay", "~dialog"));
    EXPECT_THAT(gui_.GetWindowTitles(), IsEmpty());
}

TEST_F(DrawGuiTest, OnlySubWindowsCanStopTheApplication) {
    ShowLevel();
    AddWindow("a")->draw_result = false;
    AddWindow("b");
    EXPECT_FALSE(window_.Frame());
    // The other windows are still drawn.
    EXPECT_THAT(journal_, ElementsAre("draw a", "draw b"));

    gui_.DeleteWindow("a");
    AddOverlay("hud", {0.0f, 0.0f}, {50.0f, 20.0f})->draw_result = false;
    AddModal("Question")->draw_result = false;
    EXPECT_TRUE(window_.Frame());
    gui_.SetVisible(false);
    EXPECT_TRUE(window_.Frame());
}

TEST_F(DrawGuiTest, AFailingWindowLeavesTheGuiUsable) {
    ShowLevel();
    AddWindow("broken")->action = [] {
        ImGui::BeginChild("inner");
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.0f, 0.0f, 1.0f));
        ImGui::PushID("row");
        throw std::runtime_error("broken window");
    };
    AddWindow("fine", "still drawn");
    EXPECT_EQ(ErrorOf([&] { window_.Frame(); }), "broken window");

    gui_.DeleteWindow("broken");
    EXPECT_TRUE(window_.Frame());
    EXPECT_TRUE(window_.Frame());
    EXPECT_EQ(window_.FindTexts("still drawn").size(), 1u);
}

TEST_F(DrawGuiTest, PluginsKeepTheirOwnImGuiContexts) {
    ShowLevel();
    AddWindow("one");
    auto second = CreateDrawGui(window_.Window(), {}, 13.0f);
    second->AddWindow(std::make_unique<RecordingWindow>("two", journal_));

    window_.Frames(2);
    EXPECT_THAT(TextsOf(window_.Texts()), testing::Contains("one"));
    ASSERT_TRUE(second->Update(window_.Device(), 0.5));
    ASSERT_TRUE(second->Update(window_.Device(), 0.6));
    EXPECT_THAT(TextsOf(window_.Texts()),
                testing::AllOf(testing::Contains("two"), testing::Not(testing::Contains("one"))));
    second.reset();
    window_.Frame();
    EXPECT_THAT(TextsOf(window_.Texts()),
                testing::AllOf(testing::Contains("one"), testing::Not(testing::Contains("two"))));
}

}  // namespace
}  // namespace vessa::opengl::gui
