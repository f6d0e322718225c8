/*
 * Checks that CreateSDLWindow returns a window whose OpenGL device has the same size, for a hidden
 * and for a visible window, and that enum values it cannot serve are refused with a fixed message.
 * The hidden case runs end to end: a level with one quad goes to the device, the window's loop
 * draws it, and the output texture's pixels are read back. Both window tests need the new context
 * to be current when the factory returns.
 */
#include "engine/opengl/window_factory.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/level.h"
#include "engine/opengl/built_in_mesh.h"
#include "engine/opengl/debug_output.h"
#include "tests/engine/opengl/render_test_level.h"

namespace vessa::opengl {
namespace {

using test::AddCamera;
using test::AddMaterial;
using test::AddMeshNode;
using test::AddProgram;
using test::AddTexture;
using test::kFillFragment;
using test::Rgba;
using test::ToRgba;
using testing::Each;
using testing::Eq;
using testing::StrEq;
using testing::ThrowsMessage;

// Gives the fill shader its colour for every mesh.
class ColourPlugin : public PluginInterface {
  public:
    std::string GetName() const override { return "Colour"; }
    void SetName(const std::string&) override {}
    void Startup(glm::uvec2) override {}
    bool PollEvent(const SDL_Event&) override { return false; }
    void PreRender(UniformInterface& uniform, DeviceInterface&, StaticMeshInterface&,
                   MaterialInterface&) override {
        // The pixel check of the hidden window test rests on these numbers: times 255 they give
        // 51, 102, 153 and 255.
        uniform.SetFloatValues("colour", {0.2f, 0.4f, 0.6f, 1.0f}, {1, 4});
    }
    bool Update(DeviceInterface&, double) override { return true; }
    void End() override {}
};

TEST(WindowFactoryTest, HiddenWindowRunsALevelOnItsOwnOpenGLDevice) {
    // Unequal sides make a swap of width and height show up in the size checks.
    const auto window = CreateSDLWindow(WindowEnum::NONE, DeviceEnum::OPENGL, {32, 16});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetWindowEnum(), WindowEnum::NONE);
    EXPECT_EQ(window->GetSize(), glm::uvec2(32, 16));
    DeviceInterface& device = window->GetDevice();
    EXPECT_EQ(device.GetDeviceEnum(), DeviceEnum::OPENGL);
    EXPECT_EQ(device.GetSize(), glm::uvec2(32, 16));
    // The device works on the window's new context, which reports to the log.
    ASSERT_NE(device.GetDeviceContext(), nullptr);
    EXPECT_EQ(device.GetDeviceContext(), SDL_GL_GetCurrentContext());
    void* callback = nullptr;
    // OpenGL queries answer for the current context, so this must follow the check that the
    // device's context is the current one.
    glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, &callback);
    EXPECT_EQ(callback, reinterpret_cast<void*>(&DebugMessageCallback));

    auto level = std::make_unique<Level>();
    const ObjectId quad = CreateQuadStaticMesh(*level);
    level->SetQuadMeshId(quad);
    const ObjectId output = AddTexture(*level, "Output", {32, 16});
    level->SetDefaultTextureName("Output");
    // C++ does not fix which argument is evaluated first, so node and material may get their ids
    // in either order; nothing below depends on it.
    level->AddMeshMaterial(
        AddMeshNode(*level, "FillNode", quad),
        AddMaterial(*level, "FillMaterial", AddProgram(*level, "Fill", kFillFragment, {output})),
        proto::SceneStaticMesh::PER_FRAME);
    AddCamera(*level, "Camera", {0, 0, 5}, {0, 0, -1});
    // Startup takes the level over, so a plain pointer is kept for reading the texture later. It
    // is good only while the device still holds the level.
    const LevelInterface* level_pointer = level.get();
    device.AddPlugin(std::make_unique<ColourPlugin>());
    device.Startup(std::move(level));

    int frames = 0;
    window->Run([&] { ++frames; });

    // Run has to return by itself here: the test queues no quit event and expects exactly one
    // callback.
    EXPECT_EQ(frames, 1);
    EXPECT_THAT(ToRgba(level_pointer->GetTextureFromId(output).GetPixelsByte()),
                Each(Eq(Rgba{51, 102, 153, 255})));
}

TEST(WindowFactoryTest, VisibleWindowGetsAnOpenGLDeviceOfItsSize) {
    const auto window = CreateSDLWindow(WindowEnum::SDL2, DeviceEnum::OPENGL, {64, 48});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetWindowEnum(), WindowEnum::SDL2);
    EXPECT_EQ(window->GetSize(), glm::uvec2(64, 48));
    EXPECT_EQ(window->GetDevice().GetDeviceEnum(), DeviceEnum::OPENGL);
    EXPECT_EQ(window->GetDevice().GetSize(), glm::uvec2(64, 48));
    EXPECT_EQ(window->GetDevice().GetDeviceContext(), SDL_GL_GetCurrentContext());
}

TEST(WindowFactoryTest, RefusesWhatItCannotBuild) {
    struct Case {
        WindowEnum window;
        DeviceEnum device;
        std::string error;
    };
    // Where both values are bad the device message is expected, so the device is judged before the
    // window. VULKAN with a bad window expects the window message, so VULKAN itself must get past
    // the device check.
    const std::vector<Case> cases = {
        {WindowEnum::SDL2, static_cast<DeviceEnum>(2), "Unsupported device enum."},
        {static_cast<WindowEnum>(2), static_cast<DeviceEnum>(2), "Unsupported device enum."},
        {static_cast<WindowEnum>(2), DeviceEnum::OPENGL, "Unsupported window enum."},
        {static_cast<WindowEnum>(-1), DeviceEnum::OPENGL, "Unsupported window enum."},
        {static_cast<WindowEnum>(2), DeviceEnum::VULKAN, "Unsupported window enum."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_THAT(
            [&] {
                CreateSDLWindow(c.window, c.device, {64, 48});
            },
            ThrowsMessage<std::runtime_error>(StrEq(c.error)));
    }
}

}  // namespace
}  // namespace vessa::opengl
