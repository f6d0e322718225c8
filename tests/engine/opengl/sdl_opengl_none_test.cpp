/*
 * Checks the window that stays hidden and runs a single frame. Fake devices, plugins and input
 * handlers write their calls to a journal, so one ordered list shows both what ran and in which
 * order. Swaps are recorded through a global hook that has to be detached before its journal goes
 * away. The other tests cover the calls this window refuses, ignores or only partly honours.
 */
#include "engine/opengl/sdl_opengl_none.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/opengl/swap_recorder.h"
#include "tests/engine/opengl/window_fakes.h"

namespace vessa::opengl {
namespace {

using test::FakeDevice;
using test::FakeInput;
using test::FakePlugin;
using test::Journal;
using test::PushKey;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StrEq;
using testing::ThrowsMessage;

TEST(SDLOpenGLNoneTest, RunsOneFrameAtTimeZeroWithoutEventsOrSwap) {
    Journal journal;
    test::RecordSwapsInto(&journal);
    {
        // The inner block destroys the window, and with it the fakes, while the journal still
        // exists.
        SDLOpenGLNone window({64, 32});
        auto device = std::make_unique<FakeDevice>(journal);
        auto plugin = std::make_unique<FakePlugin>("plugin", journal);
        // Raw pointers are taken before the moves below empty the unique_ptrs. They stay valid
        // only as long as the window keeps this device.
        FakeDevice* device_ptr = device.get();
        FakePlugin* plugin_ptr = plugin.get();
        // Its answer is ignored: there is only one frame anyway.
        plugin->update_result = false;
        device->AddPlugin(std::move(plugin));
        window.SetUniqueDevice(std::move(device));
        window.SetInputInterface(std::make_unique<FakeInput>(journal));
        // Flushed before the push, so that the count of 1 at the end can only be this test's key
        // press.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        PushKey(SDL_KEYDOWN, SDLK_a);

        int frames = 0;
        window.Run([&] {
            ++frames;
            journal.push_back("loop");
        });
        EXPECT_EQ(frames, 1);
        // Matches the whole journal, so a "swap" entry anywhere in it would fail the test.
        EXPECT_THAT(journal, ElementsAre("startup plugin 64x32", "next frame", "display",
                                         "update plugin", "loop"));
        EXPECT_THAT(device_ptr->display_times, ElementsAre(0.0));
        EXPECT_THAT(plugin_ptr->update_times, ElementsAre(0.0));
        // The key press was never polled: it still waits in SDL's queue.
        EXPECT_THAT(plugin_ptr->seen_event_types, IsEmpty());
        // With a null buffer SDL_PeepEvents only counts the matching events and leaves them
        // queued.
        EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
    }
    test::RecordSwapsInto(nullptr);
}

TEST(SDLOpenGLNoneTest, HasNoScreenAndNoKeyCallbacks) {
    SDLOpenGLNone window({64, 32});
    EXPECT_THAT([&] { window.AddKeyCallback(SDLK_F1, [] { return true; }); },
                ThrowsMessage<std::runtime_error>(StrEq("Not implemented.")));
    // Throws even though F1 was never registered, so removal is refused outright and not treated
    // as a missing key.
    EXPECT_THAT([&] { window.RemoveKeyCallback(SDLK_F1); },
                ThrowsMessage<std::runtime_error>(StrEq("Not implemented.")));
    EXPECT_THAT([&] { window.GetPixelPerInch(0); },
                ThrowsMessage<std::runtime_error>(StrEq("This is a none device so no screen.")));
    EXPECT_EQ(window.GetDesktopSize(), glm::uvec2(0, 0));
    EXPECT_EQ(window.GetWindowEnum(), WindowEnum::NONE);
    EXPECT_EQ(window.GetSize(), glm::uvec2(64, 32));
    auto* sdl_window = static_cast<SDL_Window*>(window.GetWindowContext());
    // Fatal, because the SDL calls below need a real window: even without a screen there is one,
    // only hidden.
    ASSERT_NE(sdl_window, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_HIDDEN, 0u);
    // Accepted without an error, but the title stays as it was.
    window.SetWindowTitle("ignored");
    EXPECT_STREQ(SDL_GetWindowTitle(sdl_window), "SDL OpenGL");
}

TEST(SDLOpenGLNoneTest, ResizeStoresTheSizeAndResizesTheDeviceInAnyMode) {
    Journal journal;
    SDLOpenGLNone window({64, 32});
    window.SetUniqueDevice(std::make_unique<FakeDevice>(journal));
    // The full screen request is dropped without an error: the mode remains WINDOW, while the new
    // size is kept and passed on to the device once.
    window.Resize({128, 96}, FullScreenEnum::FULLSCREEN_DESKTOP);
    EXPECT_EQ(window.GetSize(), glm::uvec2(128, 96));
    EXPECT_EQ(window.GetFullScreenEnum(), FullScreenEnum::WINDOW);
    EXPECT_THAT(journal, ElementsAre("device resize 128x96"));
}

TEST(SDLOpenGLNoneTest, EmptyLoopCallbackFailsAtItsFirstCall) {
    SDLOpenGLNone window({64, 32});
    // An empty std::function throws only when called, so this also shows that the loop reaches its
    // callback without a device or input handler.
    EXPECT_THROW(window.Run({}), std::bad_function_call);
}

}  // namespace
}  // namespace vessa::opengl
