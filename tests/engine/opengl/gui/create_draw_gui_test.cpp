/*
 * Tests the factory that gives a window its ImGui plugin: which devices get one, which font it
 * loads and what happens when the font can't be used. The checks on fonts look into ImGui's global
 * context, which is there while a plugin lives, so the tests hold on to the plugin as they read
 * the font atlas. Failed creations must leave no context behind and the window still usable.
 */
#include "engine/opengl/gui/create_draw_gui.h"

#include <array>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/file.h"
#include "engine/opengl/gui/sdl2_opengl_draw_gui.h"
#include "engine/opengl/sdl_opengl_none.h"
#include "engine/opengl/window_factory.h"
#include "proto/client_parameter.pb.h"
#include "tests/engine/opengl/window_fakes.h"
#include "tests/support/case_name.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_dir.h"

namespace vessa::opengl::gui {
namespace {

using velorin::test::CaseName;
using velorin::test::ErrorOf;
using velorin::test::TempDir;

constexpr glm::uvec2 kSize = {64, 48};

// The window comes with its OpenGL device, from which CreateDrawGui picks the kind of plugin.
std::unique_ptr<WindowInterface> OpenGlWindow() {
    return CreateSDLWindow(WindowEnum::NONE, DeviceEnum::OPENGL, kSize);
}

TEST(CreateDrawGuiTest, GivesTheOpenGlPluginForAnOpenGlDevice) {
    const auto window = OpenGlWindow();
    const auto gui = CreateDrawGui(*window, {}, 13.0f);
    ASSERT_NE(gui, nullptr);
    EXPECT_NE(dynamic_cast<SDL2OpenGLDrawGui*>(gui.get()), nullptr);
}

struct DeviceCase {
    const char* name;
    DeviceEnum device;
};

// Shown in the test's description instead of the case's bytes.
void PrintTo(const DeviceCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs the test below for devices other than OpenGL, including a number cast to the enum. The
// answer for them is a null plugin and not an error.
class OtherDeviceTest : public testing::TestWithParam<DeviceCase> {};

INSTANTIATE_TEST_SUITE_P(Devices, OtherDeviceTest,
                         testing::Values(DeviceCase{"Vulkan", DeviceEnum::VULKAN},
                                         DeviceCase{"Unknown", static_cast<DeviceEnum>(7)}),
                         CaseName());

TEST_P(OtherDeviceTest, GivesNoPlugin) {
    // Declared before the window, so it is destroyed after the window and the fake device handed
    // over to it.
    vessa::opengl::test::Journal journal;
    SDLOpenGLNone window(kSize);
    auto device = std::make_unique<vessa::opengl::test::FakeDevice>(journal);
    // Has to be set before the device moves into the window, as the pointer is empty afterwards.
    device->device_enum = GetParam().device;
    window.SetUniqueDevice(std::move(device));
    EXPECT_EQ(CreateDrawGui(window, {}, 13.0f), nullptr);
}

// The first four bytes of a file: 00 01 00 00 for TrueType outlines.
std::array<unsigned char, 4> Signature(const std::filesystem::path& path) {
    // Starts as zeros, so a file that is missing or too short leaves zeros in the rest and doesn't
    // match 00 01 00 00.
    std::array<unsigned char, 4> bytes{};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return bytes;
}

TEST(CreateDrawGuiTest, TheClientsFontsHoldTrueTypeOutlines) {
    const auto parameter = file::LoadProtoFromJsonFile<::proto::ClientParameter>(
        file::FindFile("asset/json/client_parameter.json"));
    const auto window = OpenGlWindow();
    // Covers a fixed font and the one the client's settings name. The signature counts, not the
    // extension: an .otf file must hold TrueType outlines too.
    for (const std::string& font :
         {std::string("asset/font/axaxax/axaxax_bd.otf"), parameter.font_file()}) {
        const std::filesystem::path path = file::FindFile(font);
        EXPECT_EQ(Signature(path), (std::array<unsigned char, 4>{0, 1, 0, 0})) << font;
        // Kept in a variable although it isn't used again: GetIO needs the context that lives with
        // the plugin. It ends with each round, so the next font starts with a new atlas.
        const auto gui = CreateDrawGui(*window, path, 24.0f);
        // The only font, at the size asked for.
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        // An assertion and not an expectation, because the next line reads entry 0.
        ASSERT_EQ(atlas.ConfigData.Size, 1) << font;
        EXPECT_EQ(atlas.ConfigData[0].SizePixels, 24.0f) << font;
    }
}

TEST(CreateDrawGuiTest, NoFontFileGivesImGuisDefaultFont) {
    const auto window = OpenGlWindow();
    const auto gui = CreateDrawGui(*window, {}, 24.0f);
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ASSERT_EQ(atlas.ConfigData.Size, 1);
    // The requested 24 has no effect without a font file: ImGui's built-in font comes at its own
    // size of 13 pixels.
    EXPECT_EQ(atlas.ConfigData[0].SizePixels, 13.0f);
}

TEST(CreateDrawGuiTest, FontProblemsAreErrorsNamingTheFile) {
    TempDir dir;
    const auto text = dir.WriteFile("notes.ttf", "not a font, just some words");
    const auto empty = dir.WriteFile("empty.otf", "");
    // A directory with a font's name: the path exists but can't be read as a file, so it must fail
    // like a missing one.
    std::filesystem::create_directories(dir.Path() / "fonts.ttf");
    // A good font, so that in the last two cases the size alone is to blame.
    const auto font = file::FindFile("asset/font/axaxax/axaxax_bd.otf");
    struct Case {
        std::filesystem::path path;
        float size;
        std::string error;
    };
    const std::vector<Case> cases = {
        {dir.Path() / "missing.ttf", 24.0f,
         "Couldn't open font file: " + (dir.Path() / "missing.ttf").string()},
        {dir.Path() / "fonts.ttf", 24.0f,
         "Couldn't open font file: " + (dir.Path() / "fonts.ttf").string()},
        {text, 24.0f, "Not a TrueType font: " + text.string()},
        {empty, 24.0f, "Not a TrueType font: " + empty.string()},
        {font, 0.0f, "Font size must be above 0, got 0."},
        {font, -3.5f, "Font size must be above 0, got -3.5."},
    };
    // One window serves all the cases, so a failure that damaged it would show in a later case or
    // in the final creation.
    const auto window = OpenGlWindow();
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { CreateDrawGui(*window, c.path, c.size); }), c.error);
        // Nothing of the failed plugin is left behind.
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr) << c.error;
    }
    // The window can still have a GUI.
    EXPECT_NE(CreateDrawGui(*window, font, 24.0f), nullptr);
}

}  // namespace
}  // namespace vessa::opengl::gui
