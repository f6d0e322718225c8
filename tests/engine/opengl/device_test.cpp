/*
 * Exercises the OpenGL device against a live context and checks what it leaves in its output
 * texture, on the window and on disk. The fixture makes a device of 8 x 4 pixels, and its helpers
 * build a level whose quad is filled by one shader and seen through one camera. A recording plugin
 * sits in the draw path: it notes the matrices of the draws it sees and picks their colours, so a
 * test can tell the eyes of a stereo picture apart. Levels and plugins move into the device, so
 * tests reach them afterwards through references or ids. Most tests call Startup before Display,
 * since drawing without a started level is an error.
 */
#include "engine/opengl/device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/epsilon.hpp>

#include "engine/image.h"
#include "engine/level.h"
#include "engine/node_matrix.h"
#include "engine/opengl/buffer.h"
#include "engine/opengl/built_in_mesh.h"
#include "engine/opengl/texture.h"
#include "tests/engine/opengl/mesh_inspection.h"
#include "tests/engine/opengl/render_test_level.h"
#include "tests/support/error_of.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace vessa::opengl {
namespace {

using velorin::test::ErrorOf;

using test::AddCamera;
using test::AddMaterial;
using test::AddMeshNode;
using test::AddProgram;
using test::AddTexture;
using test::ClearScreen;
using test::kFillFragment;
using test::ReadScreen;
using test::Rgba;
using test::ToColour;
using test::ToRgba;
using testing::Each;
using testing::ElementsAre;
using testing::Eq;
using velorin::test::ScopedWorkingDirectory;
using velorin::test::TempDir;

using Journal = std::vector<std::string>;

// The device is 8 x 4 pixels, inside the 64 x 64 test window.
constexpr glm::uvec2 kSize = {8, 4};
const glm::mat4 kIdentity(1.0f);
// The colour Display clears the screen with.
constexpr Rgba kScreenClear = {51, 0, 51, 255};

// Compares column by column with an absolute tolerance of 1e-5 for each element. Exact equality
// would be too strict, because the device reaches its matrices through other arithmetic, such as
// an inverse model, than the expected values do.
bool Near(const glm::mat4& a, const glm::mat4& b) {
    for (int column = 0; column < 4; ++column) {
        if (!glm::all(glm::epsilonEqual(a[column], b[column], 1e-5f))) return false;
    }
    return true;
}

// Records the matrices of every mesh it sees and colours the n-th draw (from 1)
// with colours[n - 1] (the last colour beyond the list).
class RecordingPlugin : public PluginInterface {
  public:
    // The journal is optional and not owned. If one is given it must outlive the plugin, whose
    // destructor writes to it.
    explicit RecordingPlugin(std::string name, Journal* journal = nullptr)
        : name_(std::move(name)), journal_(journal) {}
    ~RecordingPlugin() override {
        if (journal_ != nullptr) journal_->push_back("~" + name_);
    }
    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    void Startup(glm::uvec2) override {}
    bool PollEvent(const SDL_Event&) override { return false; }
    // Runs once for a drawn mesh. The view is stored before the colour is chosen, so views.size()
    // is already the number of the current draw, counted from 1.
    void PreRender(UniformInterface& uniform, DeviceInterface& device, StaticMeshInterface&,
                   MaterialInterface&) override {
        devices.push_back(&device);
        projections.push_back(uniform.GetProjection());
        views.push_back(uniform.GetView());
        // Without this return the index below would be min(n, 0) - 1, which wraps around to a huge
        // unsigned number. The "colour" uniform is then left as it was.
        if (colours.empty()) return;
        // With two colours, draw 1 gives index 0 and draw 2 gives index 1; draw 3 gives min(3, 2)
        // - 1 = 1, the last colour again.
        const glm::vec4 colour = ToColour(colours[std::min(views.size(), colours.size()) - 1]);
        uniform.SetFloatValues("colour", {colour.r, colour.g, colour.b, colour.a}, {1, 4});
    }
    bool Update(DeviceInterface&, double) override { return true; }
    void End() override {}

    std::vector<Rgba> colours;
    // The three vectors below grow together: entry i of each belongs to the same draw. They are
    // not cleared between frames.
    std::vector<DeviceInterface*> devices;
    std::vector<glm::mat4> projections;
    std::vector<glm::mat4> views;

  private:
    std::string name_;
    Journal* journal_;
};

// A level that notes its destruction.
class JournalLevel : public Level {
  public:
    // Unlike in RecordingPlugin the pointer is used without a null check, so a journal is required
    // here.
    explicit JournalLevel(Journal* journal) : journal_(journal) {}
    ~JournalLevel() override { journal_->push_back("~level"); }

  private:
    Journal* journal_;
};

// Gives each test a fresh device on the context made by the base fixture. The base SetUp has to
// run first, as the device is built from the current context.
class DeviceTest : public velorin::test::GlContextTest {
  protected:
    void SetUp() override {
        GlContextTest::SetUp();
        device_ = std::make_unique<Device>(SDL_GL_GetCurrentContext(), kSize);
    }
    void TearDown() override {
        // The device is released before the error check, so that a GL error raised while it frees
        // its objects also fails the test. A test that has already reset the device is fine:
        // resetting an empty pointer does nothing.
        device_.reset();
        ExpectNoGlError();
    }

    // Fills a level's output texture, the size of the device, with the fill
    // shader; the level is seen through a camera at (0, 0, 5) looking along -Z
    // below a node of the given model.
    static void FillLevel(Level& level, const glm::mat4& camera_model = glm::mat4(1.0f)) {
        const ObjectId quad = CreateQuadStaticMesh(level);
        // The same quad serves as the level's own quad mesh and as the mesh of the fill node.
        level.SetQuadMeshId(quad);
        const ObjectId output = AddTexture(level, "Output", kSize);
        // Making "Output" the default texture ties the parts together: the fill program writes to
        // it, OutputPixels reads it and ScreenShot saves it.
        level.SetDefaultTextureName("Output");
        const ObjectId program = AddProgram(level, "FillProgram", kFillFragment, {output});
        level.AddMeshMaterial(AddMeshNode(level, "FillNode", quad),
                              AddMaterial(level, "FillMaterial", program),
                              proto::SceneStaticMesh::PER_FRAME);
        // The camera is attached to this node by the name "CameraMatrix", so the two strings have
        // to stay equal. The lookup can be empty because the node has no parent to find.
        auto matrix = std::make_unique<NodeMatrix>(NodeLookup{}, camera_model);
        matrix->SetName("CameraMatrix");
        level.AddSceneNode(std::move(matrix));
        AddCamera(level, "Camera", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f}, "CameraMatrix");
    }
    // Startup takes ownership of its level, so a test that starts the device twice needs a new
    // level for each call.
    static std::unique_ptr<Level> MakeLevel(const glm::mat4& camera_model = glm::mat4(1.0f)) {
        auto level = std::make_unique<Level>();
        FillLevel(*level, camera_model);
        return level;
    }

    // Starts the device on a level and adds a recording plugin named "Recorder".
    RecordingPlugin& StartRecording(std::unique_ptr<Level> level) {
        auto plugin = std::make_unique<RecordingPlugin>("Recorder");
        // The reference is taken before the pointer moves into the device and stays good while the
        // device keeps the plugin. A second call in the same test adds another "Recorder", which
        // replaces and destroys the first, so a reference from an earlier call must not be used
        // any more.
        RecordingPlugin& recorder = *plugin;
        device_->AddPlugin(std::move(plugin));
        device_->Startup(std::move(level));
        return recorder;
    }

    // Reads the default texture of the level the device holds now, so it needs a started device.
    // Pixels come row by row from the bottom, and (x, y) is at y * width + x.
    std::vector<Rgba> OutputPixels() {
        LevelInterface& level = device_->GetLevel();
        return ToRgba(level.GetTextureFromId(level.GetDefaultTextureId()).GetPixelsByte());
    }

    // The whole window, wider and taller than the device: its size and pixels.
    static glm::uvec2 ScreenSize() {
        int width = 0;
        int height = 0;
        // The drawable size is in pixels. The plain window size may be in other units on a
        // high-density display, and then reads of the whole screen would miss part of it.
        SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &width, &height);
        return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    }
    static std::vector<Rgba> WholeScreen() {
        const glm::uvec2 size = ScreenSize();
        return ReadScreen({0, 0, size.x, size.y});
    }
    // The screen under the centre of each pixel of a device-sized picture
    // stretched over the whole window, bottom row first. A picture's pixel
    // centre falls on a border between screen pixels, so the filter blends in
    // a little of its neighbours across and above: compare with NearColour.
    static std::vector<Rgba> ScreenAtPicturePixels() {
        const glm::uvec2 size = ScreenSize();
        const std::vector<Rgba> screen = WholeScreen();
        std::vector<Rgba> pixels;
        for (std::uint32_t y = 0; y < kSize.y; ++y) {
            for (std::uint32_t x = 0; x < kSize.x; ++x) {
                // Takes the middle of the screen area that picture pixel x covers, in whole
                // numbers. With a 64 pixel wide window x = 0 gives 1 * 64 / 16 = 4 and x = 7 gives
                // 15 * 64 / 16 = 60; in height y = 0 gives 1 * 64 / 8 = 8 and y = 3 gives 56. The
                // multiplication comes before the division so that nothing is rounded away early.
                const std::uint32_t screen_x = (2 * x + 1) * size.x / (2 * kSize.x);
                const std::uint32_t screen_y = (2 * y + 1) * size.y / (2 * kSize.y);
                pixels.push_back(screen[screen_y * size.x + screen_x]);
            }
        }
        return pixels;
    }

    std::unique_ptr<Device> device_;
};

// Within a sixth of the range, channel by channel: far closer than any two of
// the colours compared.
MATCHER_P(NearColour, expected, "") {
    for (std::size_t channel = 0; channel < 4; ++channel) {
        // A sixth of 255 is 42.5, so a difference of 42 still passes and 43 fails. One channel out
        // of range is enough to fail the pixel, alpha included.
        if (std::abs(static_cast<int>(arg[channel]) - static_cast<int>(expected[channel])) > 42) {
            return false;
        }
    }
    return true;
}

// No level is started here, so the state must be in place as soon as the device exists. Apart from
// culling, which OpenGL starts with disabled, the expected values differ from the defaults of a
// new context, so they can't pass by accident in one.
TEST_F(DeviceTest, ConstructionSetsTheStateEveryLevelIsDrawnWith) {
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_PROGRAM_POINT_SIZE));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    // LEQUAL, unlike the default LESS, lets a fragment through whose depth equals the stored one,
    // for example one at the far depth 1.0 over a freshly cleared buffer.
    EXPECT_EQ(value, GL_LEQUAL);

    EXPECT_EQ(device_->GetDeviceEnum(), DeviceEnum::OPENGL);
    EXPECT_EQ(device_->GetSize(), kSize);
    EXPECT_EQ(device_->GetDeviceContext(), SDL_GL_GetCurrentContext());
    EXPECT_EQ(device_->GetStereoEnum(), StereoEnum::NONE);
    EXPECT_EQ(device_->GetInterocularDistance(), 0.0f);
    EXPECT_EQ(device_->GetFocusPoint(), glm::vec3(0.0f));
    EXPECT_TRUE(device_->GetPluginPtrs().empty());
}

TEST_F(DeviceTest, DisplayDrawsTheLevelAndShowsItOnScreen) {
    RecordingPlugin& recorder = StartRecording(MakeLevel());
    recorder.colours = {{40, 80, 120, 255}};
    // Black is neither the drawn colour nor the colour Display clears with, so pixels that Display
    // failed to touch would show up.
    ClearScreen({0, 0, 0, 255});

    device_->Display(1.0);

    EXPECT_THAT(OutputPixels(), Each(Eq(Rgba{40, 80, 120, 255})));
    // The window is larger than the device (as the game's 1280x720 in desktop
    // full screen): the picture is stretched over all of it.
    ASSERT_GT(ScreenSize().x, kSize.x);
    // Exact equality works here although the picture is stretched: all its pixels have the same
    // opaque colour, so blending neighbours gives that colour again.
    EXPECT_THAT(WholeScreen(), Each(Eq(Rgba{40, 80, 120, 255})));
    // One mesh, one call of the plugin hook, with this device.
    EXPECT_THAT(recorder.devices, ElementsAre(device_.get()));
}

// Follows the renderer through its life: none before Startup, one after it, none after Cleanup,
// and one again after Resize. The last step shows that Resize builds a renderer even when the size
// stays the same, and that the level survives Cleanup.
TEST_F(DeviceTest, DisplayNeedsARenderer) {
    EXPECT_EQ(ErrorOf([&] { device_->Display(0.0); }), "No Renderer.");
    StartRecording(MakeLevel());
    EXPECT_EQ(ErrorOf([&] { device_->Display(0.0); }), "(no error)");
    device_->Cleanup();
    EXPECT_EQ(ErrorOf([&] { device_->Display(0.0); }), "No Renderer.");
    device_->Resize(kSize);
    EXPECT_EQ(ErrorOf([&] { device_->Display(0.0); }), "(no error)");
}

// Draws one frame with a camera below a node and compares the matrices the plugin saw with ones
// built from the expected eye. The level's own camera must keep its local values, since an eye
// written back to it would be transformed again in the next frame.
TEST_F(DeviceTest, CameraNodePlacesTheEyeAndLeavesTheLevelsCameraAlone) {
    struct Case {
        std::string name;
        glm::mat4 model;
        glm::vec3 position;
        glm::vec3 front;
    };
    // The eye's vectors are the row vectors times the inverse model: a quarter
    // turn about +Y carries the camera from +Z to +X, still facing the origin.
    const std::vector<Case> cases = {
        {"identity", kIdentity, {0, 0, 5}, {0, 0, -1}},
        {"quarter turn",
         glm::rotate(kIdentity, glm::radians(90.0f), {0, 1, 0}),
         {5, 0, 0},
         {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The new recorder replaces the one of the previous round, so its vectors start empty and
        // the count of one view below holds in both rounds.
        RecordingPlugin& recorder = StartRecording(MakeLevel(c.model));
        device_->Display(0.0);

        ASSERT_EQ(recorder.views.size(), 1u);
        EXPECT_TRUE(
            Near(recorder.views[0], glm::lookAtRH(c.position, c.position + c.front, {0, 1, 0})));
        // Aspect ratio from the device size.
        EXPECT_TRUE(Near(recorder.projections[0],
                         glm::perspectiveRH_NO(glm::radians(90.0f), 2.0f, 0.1f, 100.0f)));
        // Read after Display. Also in the quarter turn case it must still be the camera FillLevel
        // put in, not the turned eye.
        const Camera& camera = device_->GetLevel().GetCamera();
        EXPECT_EQ(camera.GetPosition(), glm::vec3(0, 0, 5));
        EXPECT_EQ(camera.GetFront(), glm::vec3(0, 0, -1));
    }
}

// Each eye is a separate draw, so the plugin's first colour marks the first eye and its second
// colour the other. The output is checked pixel by pixel and then again on the stretched screen.
TEST_F(DeviceTest, StereoDrawsEachEyeIntoItsViewportAndShowsTheWholePicture) {
    constexpr Rgba kFirst = {255, 0, 0, 255};
    constexpr Rgba kSecond = {0, 0, 255, 255};
    // The alpha of 0 matters: it makes the untouched part transparent when the texture is shown.
    constexpr Rgba kUntouched = {0, 0, 0, 0};
    struct Case {
        StereoEnum stereo;
        // The expected output pixel at (x, y).
        std::function<Rgba(std::uint32_t, std::uint32_t)> pixel;
    };
    // Half splits the 8 x 4 picture into two viewports of 4 x 4. Quarter gives each eye 4 x 2
    // pixels side by side in the two bottom rows, so rows 2 and 3 stay empty.
    const std::vector<Case> cases = {
        {StereoEnum::SIDE_BY_SIDE_HALF,
         [&](std::uint32_t x, std::uint32_t) { return x < 4 ? kFirst : kSecond; }},
        {StereoEnum::SIDE_BY_SIDE_QUARTER,
         [&](std::uint32_t x, std::uint32_t y) {
             if (y >= 2) return kUntouched;
             return x < 4 ? kFirst : kSecond;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stereo));
        RecordingPlugin& recorder = StartRecording(MakeLevel());
        recorder.colours = {kFirst, kSecond};
        // With a distance of 0 both eyes see the same thing, so the colours alone tell them apart.
        // The mode is set after Startup and replaces the one left by the previous round.
        device_->SetStereo(c.stereo, 0.0f, {0.0f, 0.0f, -1.0f}, false);
        ClearScreen({0, 0, 0, 255});

        device_->Display(0.0);

        std::vector<Rgba> expected;
        // Built row by row from the bottom, in the order OutputPixels returns, so the two vectors
        // can be compared directly.
        for (std::uint32_t y = 0; y < kSize.y; ++y) {
            for (std::uint32_t x = 0; x < kSize.x; ++x) expected.push_back(c.pixel(x, y));
        }
        EXPECT_EQ(OutputPixels(), expected);
        // The screen shows the whole output texture, not only the last eye's
        // viewport; blending lets the clear colour through where the texture
        // is transparent.
        const std::vector<Rgba> screen = ScreenAtPicturePixels();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // With source alpha blending, a texture pixel of alpha 0 adds nothing and leaves (51,
            // 0, 51) on the screen, while one of alpha 255 replaces it completely.
            EXPECT_THAT(screen[i],
                        NearColour(expected[i] == kUntouched ? kScreenClear : expected[i]))
                << "pixel " << i;
        }
    }
}

// Checks the two view matrices of a stereo frame. An eye's direction is the focus point minus its
// own offset: for the left eye (0, 0, -10) - (-0.25, 0, 0) = (0.25, 0, -10), which is then
// normalized.
TEST_F(DeviceTest, StereoEyesSitAcrossTheCameraAndFaceTheFocusPoint) {
    const glm::vec3 up = {0, 1, 0};
    // The eyes are half the distance of 0.5 to either side of the camera at (0, 0, 5).
    const glm::vec3 left_position = {-0.25f, 0, 5};
    const glm::vec3 right_position = {0.25f, 0, 5};
    // The focus point is relative to the camera: 10 ahead of it.
    const glm::mat4 left_view =
        glm::lookAtRH(left_position, left_position + glm::normalize(glm::vec3(0.25f, 0, -10)), up);
    const glm::mat4 right_view = glm::lookAtRH(
        right_position, right_position + glm::normalize(glm::vec3(-0.25f, 0, -10)), up);
    for (const bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "inverted" : "normal");
        RecordingPlugin& recorder = StartRecording(MakeLevel());
        device_->SetStereo(StereoEnum::SIDE_BY_SIDE_HALF, 0.5f, {0, 0, -10}, invert);
        EXPECT_EQ(device_->GetInterocularDistance(), 0.5f);
        EXPECT_EQ(device_->GetFocusPoint(), glm::vec3(0, 0, -10));

        device_->Display(0.0);

        ASSERT_EQ(recorder.views.size(), 2u);
        // Inverting swaps which eye is drawn first, and so which viewport it lands in; the two
        // matrices themselves stay the same.
        EXPECT_TRUE(Near(recorder.views[0], invert ? right_view : left_view));
        EXPECT_TRUE(Near(recorder.views[1], invert ? left_view : right_view));
    }

    // Without distance both eyes are the camera itself.
    RecordingPlugin& recorder = StartRecording(MakeLevel());
    device_->SetStereo(StereoEnum::SIDE_BY_SIDE_QUARTER, 0.0f, {0, 0, -10}, false);
    device_->Display(0.0);
    // The camera at (0, 0, 5) looks along -Z, so its target is one unit on, at (0, 0, 4). The
    // focus point lies straight ahead, so turning towards it changes nothing.
    const glm::mat4 mono = glm::lookAtRH({0, 0, 5}, {0, 0, 4}, up);
    ASSERT_EQ(recorder.views.size(), 2u);
    EXPECT_TRUE(Near(recorder.views[0], mono));
    EXPECT_TRUE(Near(recorder.views[1], mono));
}

TEST_F(DeviceTest, UnknownStereoValuesFail) {
    StartRecording(MakeLevel());
    for (const int value : {1, 4, -1}) {
        // SetStereo is outside ErrorOf on purpose: it has to accept the value without throwing,
        // and the error comes when Display uses it. The device stays usable for the next value.
        device_->SetStereo(static_cast<StereoEnum>(value), 0.0f, {0, 0, -1}, false);
        EXPECT_EQ(ErrorOf([&] { device_->Display(0.0); }),
                  "Unknown StereoEnum type " + std::to_string(value) + ".");
    }
}

// Plugins live in slots. A journal of destructions shows when the device lets go of one, and the
// raw pointers show which plugin sits in which place.
TEST_F(DeviceTest, PluginsAreReplacedByNameAndFillTheHolesOfRemovedOnes) {
    Journal journal;
    // The returned pointer does not own the plugin and dangles once the device has removed or
    // replaced it.
    const auto add = [&](const std::string& name) {
        auto plugin = std::make_unique<RecordingPlugin>(name, &journal);
        PluginInterface* pointer = plugin.get();
        device_->AddPlugin(std::move(plugin));
        return pointer;
    };
    PluginInterface* gui = add("Gui");
    add("Draw");
    PluginInterface* extra = add("Extra");
    EXPECT_THAT(device_->GetPluginNames(), ElementsAre("Gui", "Draw", "Extra"));

    // Same name: the old plugin goes, the new one takes its place.
    PluginInterface* new_draw = add("Draw");
    EXPECT_THAT(journal, ElementsAre("~Draw"));
    EXPECT_THAT(device_->GetPluginPtrs(), ElementsAre(gui, new_draw, extra));

    device_->RemovePlugin("Gui");
    // Removing a name the device doesn't know does nothing: the journal below gains "~Gui" and no
    // other entry.
    device_->RemovePlugin("Unknown");
    EXPECT_THAT(journal, ElementsAre("~Draw", "~Gui"));
    EXPECT_THAT(device_->GetPluginNames(), ElementsAre("Draw", "Extra"));

    // The hole left by "Gui" is filled first, so the order changes.
    PluginInterface* late = add("Late");
    add("Last");
    // "Late" takes the free first slot. "Last" finds no hole and goes to the end; its pointer was
    // not kept, hence the wildcard.
    EXPECT_THAT(device_->GetPluginPtrs(), ElementsAre(late, new_draw, extra, testing::_));
    EXPECT_THAT(device_->GetPluginNames(), ElementsAre("Late", "Draw", "Extra", "Last"));

    // An empty plugin is refused and leaves the list as it was.
    EXPECT_EQ(ErrorOf([&] { device_->AddPlugin(nullptr); }), "Cannot add an empty plugin.");
    EXPECT_THAT(device_->GetPluginNames(), ElementsAre("Late", "Draw", "Extra", "Last"));

    // The device releases its plugins in list order, then the level.
    auto level = std::make_unique<JournalLevel>(&journal);
    FillLevel(*level);
    device_->Startup(std::move(level));
    // Drops the entries of the earlier steps, so the list below holds just what the device's own
    // destruction adds.
    journal.clear();
    // The device must go before this function ends. The journal is a local variable while the
    // device belongs to the fixture, so destructors run from TearDown would write to a journal
    // that no longer exists.
    device_.reset();
    EXPECT_THAT(journal, ElementsAre("~Late", "~Draw", "~Extra", "~Last", "~level"));
}

// The recorder survives the second Startup, so its reference is still good. Nothing was drawn
// before the single Display, so two views mean one for each eye and show that stereo is still on.
TEST_F(DeviceTest, StartupReplacesTheLevelAndKeepsPluginsAndStereo) {
    RecordingPlugin& recorder = StartRecording(MakeLevel());
    device_->SetStereo(StereoEnum::SIDE_BY_SIDE_HALF, 0.0f, {0, 0, -1}, false);
    device_->Startup(MakeLevel());
    EXPECT_THAT(device_->GetPluginNames(), ElementsAre("Recorder"));
    EXPECT_EQ(device_->GetStereoEnum(), StereoEnum::SIDE_BY_SIDE_HALF);
    device_->Display(0.0);
    EXPECT_EQ(recorder.views.size(), 2u);
}

TEST_F(DeviceTest, ResizeRebuildsTheRendererAtTheNewSize) {
    // Before a level there is only a size to keep.
    device_->Resize({4, 4});
    EXPECT_EQ(device_->GetSize(), glm::uvec2(4, 4));
    EXPECT_EQ(ErrorOf([&] { device_->Display(0.0); }), "No Renderer.");

    RecordingPlugin& recorder = StartRecording(MakeLevel());
    recorder.colours = {{10, 20, 30, 255}};
    // The output texture has no window divisor and stays 8 x 4, so the new size covers just its
    // two left columns.
    device_->Resize({2, 4});
    EXPECT_EQ(device_->GetSize(), glm::uvec2(2, 4));
    ClearScreen({0, 0, 0, 255});
    device_->Display(0.0);

    // Aspect ratio 2 / 4; only the new size is drawn and shown.
    ASSERT_EQ(recorder.projections.size(), 1u);
    EXPECT_TRUE(Near(recorder.projections[0],
                     glm::perspectiveRH_NO(glm::radians(90.0f), 0.5f, 0.1f, 100.0f)));
    const std::vector<Rgba> output = OutputPixels();
    for (std::uint32_t y = 0; y < kSize.y; ++y) {
        for (std::uint32_t x = 0; x < kSize.x; ++x) {
            // Columns 0 and 1 have the plugin's colour. The others must be transparent black, as
            // no draw reaches them.
            EXPECT_EQ(output[y * kSize.x + x], (x < 2 ? Rgba{10, 20, 30, 255} : Rgba{0, 0, 0, 0}))
                << x << ", " << y;
        }
    }
    const std::vector<Rgba> screen = ScreenAtPicturePixels();
    for (std::uint32_t y = 0; y < kSize.y; ++y) {
        for (std::uint32_t x = 0; x < kSize.x; ++x) {
            EXPECT_THAT(screen[y * kSize.x + x],
                        NearColour(x < 2 ? Rgba{10, 20, 30, 255} : kScreenClear))
                << x << ", " << y;
        }
    }
}

// Textures whose size is a share of the window's follow a resize (here half
// the width, and a fixed height); the others keep their size.
TEST_F(DeviceTest, ResizeCarriesTheTexturesThatFollowTheWindow) {
    auto level = MakeLevel();
    const ObjectId half = AddTexture(*level, "Half", {kSize.x / 2, 3});
    // A divisor of 2 makes the width half of the window's, so a window of 12 x 6 gives 12 / 2 = 6.
    // The 0 for the height means that it doesn't follow, and it stays 3.
    dynamic_cast<Texture&>(level->GetTextureFromId(half)).SetWindowDivisor({2, 0});
    StartRecording(std::move(level));
    device_->Resize({12, 6});
    // The level has moved into the device, so its textures are looked up again through the device,
    // by id.
    LevelInterface& started = device_->GetLevel();
    EXPECT_EQ(started.GetTextureFromId(half).GetSize(), glm::uvec2(6, 3));
    EXPECT_EQ(started.GetTextureFromId(started.GetDefaultTextureId()).GetSize(), kSize);
    // No expectation follows: the test fails if drawing with the resized texture throws, or if
    // TearDown finds a GL error.
    device_->Display(0.0);
}

TEST_F(DeviceTest, ClearFillsTheScreen) {
    ClearScreen({0, 0, 0, 255});
    device_->Clear(ToColour({20, 40, 60, 255}));
    // Clear needs no level, and it isn't limited to the device's 8 x 4 pixels: the 16 x 16 pixels
    // read here reach beyond them.
    EXPECT_THAT(ReadScreen({0, 0, 16, 16}), Each(Eq(Rgba{20, 40, 60, 255})));
}

TEST_F(DeviceTest, ScreenShotWritesTheDefaultTextureAsPng) {
    auto level = MakeLevel();
    // Every pixel different, so that rows and channels cannot be mixed up.
    std::vector<Rgba> pixels;
    std::vector<std::uint8_t> bytes;
    // Runs over the 32 pixels. Pixel 9 is {9, 109, 27, 255}; the largest value is 100 + 31 = 131,
    // so no channel overflows its byte.
    for (std::uint8_t i = 0; i < kSize.x * kSize.y; ++i) {
        pixels.push_back(
            {i, static_cast<std::uint8_t>(100 + i), static_cast<std::uint8_t>(3 * i), 255});
        bytes.insert(bytes.end(), pixels.back().begin(), pixels.back().end());
    }
    level->GetTextureFromId(level->GetDefaultTextureId()).Update(std::move(bytes), kSize, 4);
    // Display is not called, because a draw would overwrite the uploaded pattern.
    StartRecording(std::move(level));
    TempDir dir;
    // The screenshot gets a relative name, so this makes it land in the temporary directory. Being
    // declared after that directory, it is destroyed first and leaves the directory before it goes
    // away.
    ScopedWorkingDirectory cwd(dir.Path());

    device_->ScreenShot("shot.png");

    EXPECT_EQ(Logger::GetInstance().GetLast(1).at(0).text, "Saving [shot.png]...");
    ASSERT_TRUE(std::filesystem::exists(dir.Path() / "shot.png"));
    const file::Image image(dir.Path() / "shot.png", ElementSize(proto::PixelElementSize::BYTE),
                            Structure(proto::PixelStructure::RGB_ALPHA));
    ASSERT_EQ(image.GetSize(), kSize);
    const auto* data = static_cast<const std::uint8_t*>(image.Data());
    // Four bytes for each of the 32 pixels. The loaded image must have the upload's row order, so
    // a picture saved upside down would fail.
    EXPECT_EQ(ToRgba(std::vector<std::uint8_t>(data, data + 4 * image.GetLength())), pixels);
}

// Only the shown region holds the picture: the screenshot is of that region,
// the lower-left pixels of the texture.
TEST_F(DeviceTest, ScreenShotKeepsToTheShownRegion) {
    auto level = MakeLevel();
    std::vector<std::uint8_t> bytes;
    std::vector<Rgba> shown;
    for (std::uint32_t row = 0; row < kSize.y; ++row) {
        for (std::uint32_t column = 0; column < kSize.x; ++column) {
            // A pixel carries its own row and column, so a wrong crop shows which part of the
            // texture was saved.
            const Rgba pixel{static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column), 7,
                             255};
            bytes.insert(bytes.end(), pixel.begin(), pixel.end());
            // Keeps rows 0 and 1 of columns 0 and 1, which is the lower-left corner since row 0 is
            // the bottom one.
            if (row < kSize.y / 2 && column < kSize.x / 4) shown.push_back(pixel);
        }
    }
    TextureInterface& output = level->GetTextureFromId(level->GetDefaultTextureId());
    output.Update(std::move(bytes), kSize, 4);
    // The region is given as shares of the texture: 0.25 * 8 = 2 pixels wide and 0.5 * 4 = 2
    // pixels high.
    dynamic_cast<Texture&>(output).SetShownRegion({0.25f, 0.5f});
    StartRecording(std::move(level));
    TempDir dir;
    ScopedWorkingDirectory cwd(dir.Path());

    device_->ScreenShot("shot.png");

    const file::Image image(dir.Path() / "shot.png", ElementSize(proto::PixelElementSize::BYTE),
                            Structure(proto::PixelStructure::RGB_ALPHA));
    ASSERT_EQ(image.GetSize(), glm::uvec2(kSize.x / 4, kSize.y / 2));
    const auto* data = static_cast<const std::uint8_t*>(image.Data());
    EXPECT_EQ(ToRgba(std::vector<std::uint8_t>(data, data + 4 * image.GetLength())), shown);
}

// Goes through the failures in the order a screenshot meets them: no level, a default name that
// matches no texture, and a texture whose pixels aren't bytes.
TEST_F(DeviceTest, ScreenShotFailures) {
    EXPECT_EQ(ErrorOf([&] { device_->ScreenShot("none.png"); }), "No level.");

    StartRecording(MakeLevel());
    // Setting an unknown name is accepted; the error comes when the texture is needed.
    device_->GetLevel().SetDefaultTextureName("Nothing");
    EXPECT_EQ(ErrorOf([&] { device_->ScreenShot("none.png"); }), "no default texture.");

    // A texture of float pixels fails in its byte reader.
    auto float_level = MakeLevel();
    auto texture = std::make_unique<Texture>(
        MakeParameter(proto::PixelElementSize::FLOAT, proto::PixelStructure::RGB, kSize));
    texture->SetName("FloatOutput");
    float_level->AddTexture(std::move(texture));
    float_level->SetDefaultTextureName("FloatOutput");
    // Replaces the level whose default name was spoiled above.
    device_->Startup(std::move(float_level));
    EXPECT_EQ(ErrorOf([&] { device_->ScreenShot("none.png"); }),
              "Invalid format should be byte is : FLOAT");
}

TEST_F(DeviceTest, CreatesBuffersMeshesAndTextures) {
    const auto points = device_->CreatePointBuffer({1.0f, 2.0f, 3.0f});
    const auto indices = device_->CreateIndexBuffer({0u, 1u, 2u, 3u});
    // Buffer sizes are in bytes: 3 floats of 4 bytes make 12, and 4 indices of 4 bytes make 16.
    EXPECT_EQ(points->GetSize(), 12u);
    EXPECT_EQ(indices->GetSize(), 16u);
    GLuint vertex_array = 0;
    // The element array binding is part of the bound vertex array object, and a core profile has
    // no default one, so the index buffer couldn't be bound without this.
    glGenVertexArrays(1, &vertex_array);
    glBindVertexArray(vertex_array);
    struct Case {
        const BufferInterface* buffer;
        GLenum binding;
    };
    for (const Case& c : {Case{points.get(), GL_ARRAY_BUFFER_BINDING},
                          Case{indices.get(), GL_ELEMENT_ARRAY_BUFFER_BINDING}}) {
        const auto& buffer = dynamic_cast<const Buffer&>(*c.buffer);
        buffer.Bind();
        GLint bound = 0;
        glGetIntegerv(c.binding, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), buffer.GetId());
        buffer.UnBind();
        GLint usage = 0;
        // The query goes by buffer id, so it works although the buffer was unbound just before.
        glGetNamedBufferParameteriv(buffer.GetId(), GL_BUFFER_USAGE, &usage);
        EXPECT_EQ(usage, GL_STATIC_DRAW);
    }
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertex_array);

    // A mesh needs the level its buffers are registered in.
    StaticMeshParameter parameter;
    EXPECT_EQ(ErrorOf([&] { device_->CreateStaticMesh(parameter); }), "No level.");
    StartRecording(MakeLevel());
    parameter.point_buffer_id =
        device_->GetLevel().AddBuffer(device_->CreatePointBuffer({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    // Counts points, not floats or bytes: the nine floats above are three points.
    parameter.point_buffer_size = 3;
    parameter.render_primitive_enum = proto::SceneStaticMesh::POINT;
    parameter.generate = {GenerateEnum::GENERATE_INDEX};
    const auto mesh = device_->CreateStaticMesh(parameter);
    EXPECT_EQ(mesh->GetPointBufferId(), parameter.point_buffer_id);
    // No index buffer was given, so the mesh makes one: 3 indices of 4 bytes are 12 bytes.
    EXPECT_EQ(mesh->GetIndexSize(), 12u);

    TextureParameter texture_parameter =
        MakeParameter(proto::PixelElementSize::BYTE, proto::PixelStructure::RGB_ALPHA, {4, 4});
    EXPECT_FALSE(device_->CreateTexture(texture_parameter)->IsCubeMap());
    texture_parameter.map_type = TextureTypeEnum::TEXTURE_CUBE;
    const auto cube_map = device_->CreateTexture(texture_parameter);
    EXPECT_TRUE(cube_map->IsCubeMap());
    EXPECT_EQ(cube_map->GetSize(), glm::uvec2(4, 4));
    // The same parameter is reused with just its map type changed, so the type alone causes the
    // errors from here on.
    texture_parameter.map_type = TextureTypeEnum::TEXTURE_3D;
    EXPECT_EQ(ErrorOf([&] { device_->CreateTexture(texture_parameter); }),
              "No 3D texture implemented yet!");
    texture_parameter.map_type = static_cast<TextureTypeEnum>(9);
    EXPECT_EQ(ErrorOf([&] { device_->CreateTexture(texture_parameter); }), "Unknown texture type?");
}

}  // namespace
}  // namespace vessa::opengl
