// The Vulkan windows' single pass of the event loop, driven through a stand-in
// device that lists plugins (the Vulkan device refuses to).

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/vulkan/sdl_vulkan_none.h"
#include "engine/vulkan/sdl_vulkan_window.h"
#include "tests/engine/opengl/window_fakes.h"
#include "tests/support/error_of.h"

namespace vessa::vulkan {
namespace {

using opengl::test::FakeDevice;
using opengl::test::FakeInput;
using opengl::test::FakePlugin;
using opengl::test::Journal;
using opengl::test::PushEvent;
using opengl::test::PushKey;
using opengl::test::PushQuit;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using velorin::test::ErrorOf;

// A device that also records screenshots.
class ScreenShotDevice : public FakeDevice {
  public:
    using FakeDevice::FakeDevice;
    void ScreenShot(const std::string& file) override { screenshots.push_back(file); }
    std::vector<std::string> screenshots;
};

void PushMouseButton(std::uint8_t button) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = button;
    PushEvent(event);
}

void PushWheel(std::int32_t y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    PushEvent(event);
}

// A visible 320 x 240 Vulkan window with a stand-in device holding two
// plugins, "first" and "second", and a fake input handler.
class SDLVulkanWindowRunTest : public testing::Test {
  protected:
    void SetUp() override {
        window_ = std::make_unique<SDLVulkanWindow>(glm::uvec2(320, 240));
        auto device = std::make_unique<ScreenShotDevice>(journal_);
        auto first = std::make_unique<FakePlugin>("first", journal_);
        auto second = std::make_unique<FakePlugin>("second", journal_);
        device_ = device.get();
        first_ = first.get();
        device->AddPlugin(std::move(first));
        device->AddPlugin(std::move(second));
        window_->SetUniqueDevice(std::move(device));
        auto input = std::make_unique<FakeInput>(journal_);
        input_ = input.get();
        window_->SetInputInterface(std::move(input));
        // Drop what the window system queued while the window appeared.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Runs the single pass; returns the error it ends with.
    std::string Run() {
        return ErrorOf<std::runtime_error>([&] {
            window_->Run([&] {
                journal_.push_back("loop");
                title_seen_by_loop_ =
                    SDL_GetWindowTitle(static_cast<SDL_Window*>(window_->GetWindowContext()));
            });
        });
    }

    // Input handler calls, without the mouse moves the window system may add.
    std::vector<std::string> InputCalls() const {
        std::vector<std::string> calls;
        for (const std::string& call : input_->calls) {
            if (call.rfind("moved", 0) != 0) calls.push_back(call);
        }
        return calls;
    }

    Journal journal_;
    std::unique_ptr<SDLVulkanWindow> window_;
    ScreenShotDevice* device_ = nullptr;
    FakePlugin* first_ = nullptr;
    FakeInput* input_ = nullptr;
    std::string title_seen_by_loop_;
};

TEST_F(SDLVulkanWindowRunTest, OnePassThenItAsksForTheSwapItCannotDo) {
    EXPECT_EQ(Run(), "Implement swap window.");
    EXPECT_THAT(journal_,
                ElementsAre("startup first 320x240", "startup second 320x240", "next frame",
                            "display", "update first", "update second", "loop"));
    ASSERT_EQ(device_->display_times.size(), 1u);
    const double t = device_->display_times[0];
    EXPECT_GE(t, 0.0);
    EXPECT_THAT(first_->update_times, ElementsAre(t));
    // dt equals t on the first frame; the title shows 1 / dt with six decimals.
    char rate[512];
    std::snprintf(rate, sizeof(rate), "%f", 1.0 / t);
    EXPECT_EQ(title_seen_by_loop_, std::string("SDL Vulkan - ") + rate);
}

TEST_F(SDLVulkanWindowRunTest, EventsReachTheHandlerButNoResultEndsThePass) {
    // Plugins and handler all answer false; the pass still runs to its end.
    first_->update_result = false;
    input_->result = [](const std::string&) { return false; };
    PushQuit();
    PushKey(SDL_KEYDOWN, SDLK_a);
    PushKey(SDL_KEYUP, SDLK_a);
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    PushMouseButton(SDL_BUTTON_RIGHT);
    PushMouseButton(SDL_BUTTON_X2);
    PushWheel(0);
    PushWheel(-2);
    EXPECT_EQ(Run(), "Implement swap window.");
    EXPECT_THAT(journal_, Contains("loop"));
    // Quit and Escape (without a GUI plugin) never reach the handler.
    EXPECT_THAT(InputCalls(), ElementsAre("pressed a", "released a", "mouse pressed 2",
                                          "mouse pressed 16", "wheel -2"));
    ASSERT_FALSE(input_->dts.empty());
    EXPECT_EQ(input_->dts.front(), device_->display_times.at(0));
}

TEST_F(SDLVulkanWindowRunTest, ConsumedEventsReachOtherPluginsButNotTheHandler) {
    first_->consume = [](const SDL_Event& event) { return event.type == SDL_KEYDOWN; };
    PushKey(SDL_KEYDOWN, SDLK_b);
    PushKey(SDL_KEYUP, SDLK_b);
    Run();
    EXPECT_THAT(InputCalls(), ElementsAre("released b"));
}

TEST_F(SDLVulkanWindowRunTest, PrintScreenSavesAScreenShot) {
    PushKey(SDL_KEYDOWN, SDLK_PRINTSCREEN);
    Run();
    EXPECT_THAT(device_->screenshots, ElementsAre("ScreenShot.png"));
    EXPECT_THAT(InputCalls(), IsEmpty());
}

TEST_F(SDLVulkanWindowRunTest, ResizeSwitchesToDesktopFullScreenAndBack) {
    window_->Resize({200, 100}, FullScreenEnum::FULLSCREEN_DESKTOP);
    auto* sdl_window = static_cast<SDL_Window*>(window_->GetWindowContext());
    EXPECT_EQ(window_->GetFullScreenEnum(), FullScreenEnum::FULLSCREEN_DESKTOP);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    window_->Resize({200, 100}, FullScreenEnum::WINDOW);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(window_->GetSize(), glm::uvec2(200, 100));
    EXPECT_THAT(journal_, ElementsAre("device resize 200x100", "device resize 200x100"));
}

TEST_F(SDLVulkanWindowRunTest, DesktopSizeIsTheDisplayHoldingTheWindow) {
    auto* sdl_window = static_cast<SDL_Window*>(window_->GetWindowContext());
    SDL_Rect bounds{};
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(sdl_window), &bounds), 0);
    EXPECT_EQ(window_->GetDesktopSize(), glm::uvec2(bounds.w, bounds.h));
}

TEST(SDLVulkanWindowWithoutDeviceTest, RunsThePassWithoutDisplay) {
    Journal journal;
    SDLVulkanWindow window({64, 48});
    window.SetInputInterface(std::make_unique<FakeInput>(journal));
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { window.Run([&] { journal.push_back("loop"); }); }),
              "Implement swap window.");
    EXPECT_THAT(journal, ElementsAre("next frame", "loop"));
}

TEST(SDLVulkanNoneRunTest, RunsOneFrameAtTimeZeroWithoutEventsOrLoopCallback) {
    Journal journal;
    SDLVulkanNone window({64, 32});
    auto device = std::make_unique<FakeDevice>(journal);
    auto plugin = std::make_unique<FakePlugin>("plugin", journal);
    FakeDevice* device_ptr = device.get();
    FakePlugin* plugin_ptr = plugin.get();
    // Its answer is not used: there is only one frame anyway.
    plugin->update_result = false;
    device->AddPlugin(std::move(plugin));
    window.SetUniqueDevice(std::move(device));
    window.SetInputInterface(std::make_unique<FakeInput>(journal));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    PushKey(SDL_KEYDOWN, SDLK_a);

    window.Run([&] { journal.push_back("loop"); });
    EXPECT_THAT(journal,
                ElementsAre("startup plugin 64x32", "next frame", "display", "update plugin"));
    EXPECT_THAT(device_ptr->display_times, ElementsAre(0.0));
    EXPECT_THAT(plugin_ptr->update_times, ElementsAre(0.0));
    // The key press was never polled.
    EXPECT_THAT(plugin_ptr->seen_event_types, IsEmpty());
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);

    // The hidden window stores a new size and leaves the mode alone.
    window.Resize({32, 16}, FullScreenEnum::FULLSCREEN);
    EXPECT_EQ(window.GetSize(), glm::uvec2(32, 16));
    EXPECT_EQ(window.GetFullScreenEnum(), FullScreenEnum::WINDOW);
    EXPECT_EQ(window.GetDesktopSize(), glm::uvec2(0, 0));
    EXPECT_EQ(journal.back(), "device resize 32x16");
}

}  // namespace
}  // namespace vessa::vulkan
