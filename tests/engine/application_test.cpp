/*
 * Checks when an application builds its level and what a repeated startup leaves behind, using a
 * hidden window on a real OpenGL device. The tests write small level files, hand them to Startup,
 * and look at the device's level after Run, since the build is expected there. The last test
 * drives the draw plugin directly, without a level.
 */
#include "engine/application.h"

#include <gtest/gtest.h>

#include "engine/draw.h"
#include "engine/opengl/window_factory.h"
#include "tests/support/temp_dir.h"

namespace vessa::common {
namespace {

using velorin::test::TempDir;

// A level of one texture named name, sized relative to the window, and the
// camera the device draws with.
std::string OneTextureLevel(const std::string& name) {
    // The name goes in twice, as the texture's own and as the default, so the two agree. It is
    // spliced in raw and must need no JSON escaping. A size of -1 means the full window: 32x16
    // gives a 32x16 texture.
    return R"({"defaultTextureName": ")" + name + R"(", "textures": [{"name": ")" + name +
           R"(", "size": {"x": -1, "y": -1}, "pixelElementSize": {"value": "BYTE"},
               "pixelStructure": {"value": "RGB_ALPHA"}}],
           "sceneTree": {"defaultCameraName": "camera", "sceneCameras": [{"name": "camera",
               "target": {"z": -1}, "up": {"y": 1}, "fovDegrees": 60, "nearClip": 0.1,
               "farClip": 10}]}})";
}

class ApplicationTest : public testing::Test {
  protected:
    // A hidden window with a real OpenGL device; assets come from the source tree.
    static Application MakeApplication(glm::uvec2 size) {
        return Application(opengl::CreateSDLWindow(WindowEnum::NONE, DeviceEnum::OPENGL, size));
    }
    // Declared in the fixture, so it outlives the application each test makes locally.
    TempDir dir_;
};

TEST_F(ApplicationTest, SecondStartupReplacesTheDrawPluginAndItsLevelFile) {
    Application application = MakeApplication({32, 16});
    application.Startup(dir_.WriteFile("first.json", OneTextureLevel("first")));
    application.Startup(dir_.WriteFile("second.json", OneTextureLevel("second")));
    DeviceInterface& device = application.GetWindow().GetDevice();
    EXPECT_EQ(device.GetPluginNames(), std::vector<std::string>{"ApplicationDraw"});

    int frames = 0;
    application.Run([&] { ++frames; });
    // With this kind of window Run is expected to return after one frame, so no quit event is
    // needed.
    EXPECT_EQ(frames, 1);
    // The id 0 stands for a name the level doesn't have.
    EXPECT_NE(device.GetLevel().GetIdFromName("second"), 0);
    EXPECT_EQ(device.GetLevel().GetIdFromName("first"), 0);
}

TEST_F(ApplicationTest, LevelIsBuiltAtTheSizeTheWindowHadAtStartup) {
    Application application = MakeApplication({32, 16});
    application.Startup(dir_.WriteFile("level.json", OneTextureLevel("screen")));
    // Comes between Startup and Run, so a build that used the current size would give 64x48.
    application.Resize({64, 48}, FullScreenEnum::WINDOW);
    application.Run([] {});
    LevelInterface& level = application.GetWindow().GetDevice().GetLevel();
    EXPECT_EQ(level.GetTextureFromId(level.GetIdFromName("screen")).GetSize(), glm::uvec2(32, 16));
}

TEST_F(ApplicationTest, BadLevelFileFailsAtTheFirstRunBeforeAnyFrame) {
    Application application = MakeApplication({32, 16});
    // The JSON breaks off after the colon, yet Startup must accept it; the parse error belongs to
    // Run.
    EXPECT_NO_THROW(application.Startup(dir_.WriteFile("broken.json", R"({"name": )")));
    bool called = false;
    try {
        application.Run([&] { called = true; });
        // FAIL returns from the test rather than throwing, so the handler below doesn't swallow
        // it.
        FAIL() << "expected the level build to fail";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Couldn't parse json status error: ", 0), 0u)
            << e.what();
    }
    EXPECT_FALSE(called);
}

TEST_F(ApplicationTest, DrawPluginWithoutALevelSourceHasNoLevel) {
    Application application = MakeApplication({8, 8});
    DeviceInterface& device = application.GetWindow().GetDevice();
    // One past LEVEL_FROM_FILE selects no level source, so the path, which is never written,
    // doesn't matter.
    Draw draw({8, 8}, Draw::LEVEL_FROM_FILE + 1, dir_.Path() / "unused.json", device);
    try {
        draw.Startup({8, 8});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No level?");
    }
    // Both calls must still work after the failed Startup.
    SDL_Event event{};
    EXPECT_FALSE(draw.PollEvent(event));
    EXPECT_TRUE(draw.Update(device, 1.0));
}

}  // namespace
}  // namespace vessa::common
