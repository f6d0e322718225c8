#include "engine/opengl/sdl_opengl_window.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/logger.h"
#include "tests/engine/opengl/swap_recorder.h"
#include "tests/engine/opengl/window_fakes.h"

namespace vessa::opengl {
namespace {

using test::FakeDevice;
using test::FakeInput;
using test::FakePlugin;
using test::Journal;
using test::PushEvent;
using test::PushKey;
using test::PushQuit;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;
using testing::StrEq;
using testing::ThrowsMessage;

// A visible 320 x 240 window with a fake device holding two plugins, "first"
// and "second", and a fake input handler. The journal outlives the window.
class SDLOpenGLWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        test::RecordSwapsInto(&journal_);
        window_ = std::make_unique<SDLOpenGLWindow>(glm::uvec2(320, 240));
        // The size of the window's drawable: nothing to follow at first.
        auto device = std::make_unique<FakeDevice>(journal_, nullptr, glm::uvec2(320, 240));
        auto first = std::make_unique<FakePlugin>("first", journal_);
        auto second = std::make_unique<FakePlugin>("second", journal_);
        device_ = device.get();
        first_ = first.get();
        second_ = second.get();
        device->AddPlugin(std::move(first));
        device->AddPlugin(std::move(second));
        window_->SetUniqueDevice(std::move(device));
        auto input = std::make_unique<FakeInput>(journal_);
        input_ = input.get();
        window_->SetInputInterface(std::move(input));
        // Drop what the window system queued while the window appeared, so
        // each test's loop starts from its own events.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        window_.reset();
        test::RecordSwapsInto(nullptr);
    }

    // Runs the loop; fails instead of hanging when it does not stop within a
    // few frames. Returns the number of frames.
    int Run(const std::function<void()>& per_frame = {}) {
        int frames = 0;
        window_->Run([&] {
            ++frames;
            journal_.push_back("loop");
            if (per_frame) per_frame();
            if (frames > 50) throw std::runtime_error("the loop did not end");
        });
        return frames;
    }

    // Input handler calls recorded during the last run, without the mouse
    // moves the window system may add.
    std::vector<std::string> InputCalls() const {
        std::vector<std::string> calls;
        for (const std::string& call : input_->calls) {
            if (call.rfind("moved", 0) != 0) calls.push_back(call);
        }
        return calls;
    }

    Journal journal_;
    std::unique_ptr<SDLOpenGLWindow> window_;
    FakeDevice* device_ = nullptr;
    FakePlugin* first_ = nullptr;
    FakePlugin* second_ = nullptr;
    FakeInput* input_ = nullptr;
};

TEST_F(SDLOpenGLWindowTest, QuitEndsTheLoopAfterTheWholeFrame) {
    std::string title_seen_by_loop;
    PushQuit();
    const int frames = Run([&] {
        title_seen_by_loop =
            SDL_GetWindowTitle(static_cast<SDL_Window*>(window_->GetWindowContext()));
    });
    EXPECT_EQ(frames, 1);
    EXPECT_THAT(journal_,
                ElementsAre("startup first 320x240", "startup second 320x240", "next frame",
                            "display", "update first", "update second", "loop", "swap"));
    ASSERT_EQ(device_->display_times.size(), 1u);
    const double t = device_->display_times[0];
    EXPECT_GE(t, 0.0);
    EXPECT_THAT(first_->update_times, ElementsAre(t));
    // The first frame lasts from the start of the loop: dt equals t.
    EXPECT_EQ(title_seen_by_loop, FrameRateTitle(t));
    // Plugins saw the quit, the input handler never hears of it.
    EXPECT_THAT(first_->seen_event_types, Contains(SDL_QUIT));
    EXPECT_THAT(second_->seen_event_types, Contains(SDL_QUIT));
    EXPECT_THAT(InputCalls(), IsEmpty());
}

// A window whose drawable changes size (desktop full screen, a dragged border)
// has its device resized to it before the next frame is drawn.
TEST_F(SDLOpenGLWindowTest, TheDeviceFollowsTheWindowsDrawable) {
    SDL_SetWindowSize(static_cast<SDL_Window*>(window_->GetWindowContext()), 200, 150);
    ASSERT_EQ(DrawableSize(static_cast<SDL_Window*>(window_->GetWindowContext())),
              glm::uvec2(200, 150));
    PushQuit();
    Run();
    EXPECT_THAT(journal_, ElementsAre("startup first 320x240", "startup second 320x240",
                                      "next frame", "device resize 200x150", "display",
                                      "update first", "update second", "loop", "swap"));
    EXPECT_EQ(device_->GetSize(), glm::uvec2(200, 150));
}

TEST_F(SDLOpenGLWindowTest, FirstFrameDtEqualsItsTimeAndFramesFollowEachOther) {
    PushKey(SDL_KEYDOWN, SDLK_a);
    Run([&] {
        if (device_->display_times.size() == 2) {
            PushKey(SDL_KEYDOWN, SDLK_b);
            PushQuit();
        }
    });
    ASSERT_EQ(device_->display_times.size(), 3u);
    const auto& t = device_->display_times;
    EXPECT_THAT(input_->calls, Contains("pressed a"));
    EXPECT_THAT(input_->calls, Contains("pressed b"));
    ASSERT_EQ(input_->dts.size(), input_->calls.size());
    for (std::size_t i = 0; i < input_->calls.size(); ++i) {
        if (input_->calls[i] == "pressed a") {
            EXPECT_EQ(input_->dts[i], t[0]);
        }
        if (input_->calls[i] == "pressed b") {
            EXPECT_DOUBLE_EQ(input_->dts[i], t[2] - t[1]);
        }
    }
    EXPECT_LE(t[0], t[1]);
    EXPECT_LE(t[1], t[2]);
}

TEST_F(SDLOpenGLWindowTest, SecondRunStartsItsClockAgain) {
    PushKey(SDL_KEYDOWN, SDLK_a);
    PushQuit();
    Run();
    input_->dts.clear();
    device_->display_times.clear();
    PushKey(SDL_KEYDOWN, SDLK_b);
    PushQuit();
    Run();
    ASSERT_EQ(device_->display_times.size(), 1u);
    ASSERT_FALSE(input_->dts.empty());
    EXPECT_EQ(input_->dts.back(), device_->display_times[0]);
}

TEST_F(SDLOpenGLWindowTest, KeyCallbacksTakeKeyDownsButNotKeyUps) {
    int f1_calls = 0;
    int ignored_calls = 0;
    window_->AddKeyCallback(SDLK_F1, [&] {
        ++f1_calls;
        return true;
    });
    // A second registration for the same key is ignored.
    window_->AddKeyCallback(SDLK_F1, [&] {
        ++ignored_calls;
        return true;
    });
    PushKey(SDL_KEYDOWN, SDLK_F1);
    PushKey(SDL_KEYDOWN, SDLK_F1);  // auto-repeat
    PushKey(SDL_KEYUP, SDLK_F1);
    PushKey(SDL_KEYDOWN, SDLK_a);
    PushKey(SDL_KEYUP, SDLK_a);
    PushQuit();
    Run();
    EXPECT_EQ(f1_calls, 2);
    EXPECT_EQ(ignored_calls, 0);
    // F1's key code is 0x4000003A: its low byte arrives, the character ':'.
    EXPECT_THAT(InputCalls(), ElementsAre("released :", "pressed a", "released a"));
}

TEST_F(SDLOpenGLWindowTest, RemovedKeyCallbackLetsTheKeyReachTheHandler) {
    int calls = 0;
    window_->AddKeyCallback(SDLK_ESCAPE, [&] {
        ++calls;
        return true;
    });
    window_->RemoveKeyCallback(SDLK_ESCAPE);
    window_->RemoveKeyCallback(SDLK_F11);  // never registered
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    PushQuit();
    Run();
    EXPECT_EQ(calls, 0);
    EXPECT_THAT(InputCalls(), ElementsAre("pressed \x1b"));
}

TEST_F(SDLOpenGLWindowTest, AFalseResultEndsTheLoopAfterTheFrameEvenIfLaterResultsAreTrue) {
    struct Parts {
        SDLOpenGLWindow& window;
        FakeInput& input;
        FakePlugin& first;
    };
    // Each case: what answers false, and the events of the frame; nothing
    // pushes a quit, so only that answer can end the loop.
    const struct {
        const char* name;
        std::function<void(const Parts&)> arrange;
    } cases[] = {
        {"key callback",
         [](const Parts& parts) {
             parts.window.AddKeyCallback(SDLK_F1, [] { return false; });
             PushKey(SDL_KEYDOWN, SDLK_F1);
             PushKey(SDL_KEYDOWN, SDLK_a);
         }},
        {"input handler",
         [](const Parts& parts) {
             parts.input.result = [](const std::string& call) { return call != "pressed x"; };
             PushKey(SDL_KEYDOWN, SDLK_x);
             PushKey(SDL_KEYDOWN, SDLK_a);
         }},
        {"plugin update",
         [](const Parts& parts) {
             parts.first.update_result = false;
             PushKey(SDL_KEYDOWN, SDLK_a);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        journal_.clear();
        c.arrange({*window_, *input_, *first_});
        EXPECT_EQ(Run(), 1);
        // The frame still ran to its end, every plugin included.
        EXPECT_THAT(journal_,
                    ElementsAre("startup first 320x240", "startup second 320x240", "next frame",
                                "display", "update first", "update second", "loop", "swap"));
        // Events after the false answer were still handled.
        EXPECT_THAT(InputCalls(), Contains("pressed a"));
    }
}

TEST_F(SDLOpenGLWindowTest, ConsumedEventsReachOtherPluginsButNotCallbacksOrHandler) {
    int callback_calls = 0;
    window_->AddKeyCallback(SDLK_F1, [&] {
        ++callback_calls;
        return true;
    });
    first_->consume = [](const SDL_Event& event) {
        return event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    };
    PushKey(SDL_KEYDOWN, SDLK_F1);
    PushKey(SDL_KEYDOWN, SDLK_a);
    PushKey(SDL_KEYUP, SDLK_a);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    PushEvent(wheel);
    PushQuit();
    Run();
    EXPECT_EQ(callback_calls, 0);
    EXPECT_THAT(InputCalls(), ElementsAre("wheel -2"));
    EXPECT_THAT(second_->seen_event_types,
                testing::IsSupersetOf({SDL_KEYDOWN, SDL_KEYUP, SDL_MOUSEWHEEL, SDL_QUIT}));
}

TEST_F(SDLOpenGLWindowTest, MouseEventsReachTheHandler) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 11;
    motion.motion.y = 22;
    motion.motion.xrel = -3;
    motion.motion.yrel = 4;
    PushEvent(motion);
    for (const std::uint8_t button :
         {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2}) {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = button;
        PushEvent(event);
        event.type = SDL_MOUSEBUTTONUP;
        PushEvent(event);
    }
    // A wheel without vertical amount calls nothing (and keeps the loop going).
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.x = 5;
    wheel.wheel.y = 0;
    PushEvent(wheel);
    wheel.wheel.y = 3;
    PushEvent(wheel);
    PushQuit();
    Run();
    EXPECT_THAT(input_->calls, Contains("moved 11 22 -3 4"));
    EXPECT_THAT(InputCalls(), ElementsAre("mouse pressed 1", "mouse released 1", "mouse pressed 2",
                                          "mouse released 2", "mouse pressed 4", "mouse released 4",
                                          "mouse pressed 8", "mouse released 8", "mouse pressed 16",
                                          "mouse released 16", "wheel 3"));
}

TEST_F(SDLOpenGLWindowTest, ZeroWheelAloneKeepsTheLoopRunning) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    PushEvent(wheel);
    const int frames = Run([&] {
        if (device_->display_times.size() == 2) PushQuit();
    });
    EXPECT_EQ(frames, 3);
    EXPECT_THAT(InputCalls(), IsEmpty());
}

TEST_F(SDLOpenGLWindowTest, WithoutHandlerEventsAreIgnored) {
    window_->SetInputInterface(nullptr);
    PushKey(SDL_KEYDOWN, SDLK_a);
    PushQuit();
    EXPECT_EQ(Run(), 1);
    EXPECT_THAT(journal_, Not(Contains("next frame")));
}

TEST_F(SDLOpenGLWindowTest, EmptyLoopCallbackFailsAtItsFirstCall) {
    EXPECT_THROW(window_->Run({}), std::bad_function_call);
}

TEST(FrameRateTitleTest, ShowsTheFrameRateWithSixDecimals) {
    EXPECT_EQ(FrameRateTitle(0.5), "SDL OpenGL - 2.000000");
    EXPECT_EQ(FrameRateTitle(1.0 / 3.0), "SDL OpenGL - 3.000000");
    EXPECT_EQ(FrameRateTitle(0.0), "SDL OpenGL - inf");
}

TEST_F(SDLOpenGLWindowTest, ResizeSwitchesToDesktopFullScreenAndBack) {
    auto* sdl_window = static_cast<SDL_Window*>(window_->GetWindowContext());
    EXPECT_EQ(window_->GetFullScreenEnum(), FullScreenEnum::WINDOW);

    window_->Resize({400, 300}, FullScreenEnum::FULLSCREEN_DESKTOP);
    EXPECT_EQ(window_->GetFullScreenEnum(), FullScreenEnum::FULLSCREEN_DESKTOP);
    EXPECT_EQ(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<std::uint32_t>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_EQ(window_->GetSize(), glm::uvec2(400, 300));

    window_->Resize({480, 360}, FullScreenEnum::WINDOW);
    EXPECT_EQ(window_->GetFullScreenEnum(), FullScreenEnum::WINDOW);
    EXPECT_EQ(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl_window, &width, &height);
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 360);

    // The same mode again: only the recorded size and the device change.
    window_->Resize({200, 100}, FullScreenEnum::WINDOW);
    SDL_GetWindowSize(sdl_window, &width, &height);
    EXPECT_EQ(width, 480);
    EXPECT_EQ(window_->GetSize(), glm::uvec2(200, 100));

    EXPECT_THAT(journal_, ElementsAre("device resize 400x300", "device resize 480x360",
                                      "device resize 200x100"));
}

TEST_F(SDLOpenGLWindowTest, DescribesItsScreen) {
    EXPECT_EQ(window_->GetWindowEnum(), WindowEnum::SDL2);
    EXPECT_EQ(window_->GetSize(), glm::uvec2(320, 240));
    // The desktop is the first display at its desktop resolution, whatever the
    // size of the screen the tests run on.
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    EXPECT_EQ(window_->GetDesktopSize(), glm::uvec2(desktop.w, desktop.h));

    window_->SetWindowTitle("Velorin");
    EXPECT_STREQ(SDL_GetWindowTitle(static_cast<SDL_Window*>(window_->GetWindowContext())),
                 "Velorin");
}

TEST_F(SDLOpenGLWindowTest, PixelPerInchOfADisplayWithoutDensityIs96) {
    // The tests' X server reports no physical size, so SDL knows no density...
    float diagonal = 0.0f;
    float horizontal = 0.0f;
    float vertical = 0.0f;
    ASSERT_NE(SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical), 0)
        << "this display reports a density; the test needs the tests' X server";
    // ...and 96 dots per inch stand in, at one pixel per point, with a warning.
    EXPECT_EQ(window_->GetPixelPerInch(0), glm::vec2(96.0f, 96.0f));
    const LogLine warning = Logger::GetInstance().GetLast(1).at(0);
    EXPECT_EQ(warning.level, SPDLOG_LEVEL_WARN);
    EXPECT_THAT(warning.text,
                AllOf(StartsWith("No dots per inch for display 0 ("), EndsWith("), using 96.")));

    const auto displays = static_cast<std::uint32_t>(SDL_GetNumVideoDisplays());
    EXPECT_THAT([&] { window_->GetPixelPerInch(displays); },
                ThrowsMessage<std::runtime_error>(StrEq("Outside screen.")));
}

TEST(SDLOpenGLWindowDeviceTest, WithoutDeviceOnlyEventsAndTheCallbackRun) {
    Journal journal;  // outlives the window and its devices
    test::RecordSwapsInto(&journal);
    SDLOpenGLWindow window({64, 64});
    EXPECT_THAT([&] { window.GetDevice(); },
                ThrowsMessage<std::runtime_error>(StrEq("No device.")));
    PushQuit();
    window.Run([&] { journal.push_back("loop"); });
    EXPECT_THAT(journal, ElementsAre("loop"));  // no swap without a device
    test::RecordSwapsInto(nullptr);
    journal.clear();

    window.SetUniqueDevice(std::make_unique<FakeDevice>(journal));
    EXPECT_EQ(window.GetDevice().GetDeviceEnum(), DeviceEnum::OPENGL);
    // Replacing the device destroys the previous one.
    window.SetUniqueDevice(std::make_unique<FakeDevice>(journal));
    EXPECT_THAT(journal, ElementsAre("~device"));
}

}  // namespace
}  // namespace vessa::opengl
