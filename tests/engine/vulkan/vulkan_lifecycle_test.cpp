// The Vulkan windows and device on lavapipe: what the factory makes, in which
// order it is released, and what a constructor failing half-way leaves behind.

#include <cstdlib>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_vulkan.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vulkan/vulkan.hpp>

#include "engine/logger.h"
#include "engine/opengl/gui/create_draw_gui.h"
#include "engine/opengl/window_factory.h"
#include "engine/vulkan/debug_messenger.h"
#include "engine/vulkan/device.h"
#include "engine/vulkan/sdl_vulkan_none.h"
#include "engine/vulkan/sdl_vulkan_window.h"
#include "engine/window_enums.h"
#include "tests/engine/vulkan/lifecycle_recorder.h"
#include "tests/support/error_of.h"

namespace vessa {

// A window kind as the tests name it, in their names and in gtest's messages
// (gtest looks for a parameter's printer beside its type).
void PrintTo(WindowEnum window_enum, std::ostream* os) {
    // A known kind returns from its case, so the line after the switch is reached only by a value
    // outside the two, which then prints as a number instead of as nothing. The two words also
    // become parts of test names through WindowKindName, and gtest accepts only letters, digits
    // and underscores there.
    switch (window_enum) {
        case WindowEnum::NONE:
            *os << "Hidden";
            return;
        case WindowEnum::SDL2:
            *os << "Visible";
            return;
    }
    *os << "WindowEnum " << static_cast<int>(window_enum);
}

}  // namespace vessa

namespace vessa::vulkan {
namespace {

using test::JournalingInput;
using test::LifecycleRecorder;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;
using velorin::test::ErrorOf;

// Levels as LogLine::level holds them, rising with severity. The tests compare with kInfo and
// kWarn for equality, and read "below kError" as "no error".
constexpr std::int32_t kInfo = 2;
constexpr std::int32_t kWarn = 3;
constexpr std::int32_t kError = 4;

// The log lines since the marker was logged (the marker itself excluded).
std::vector<LogLine> LogSince(const std::string& marker) {
    // If the marker is not among the lines fetched here, nothing clears the list below and all of
    // the fetched lines come back, those of earlier tests included.
    const std::vector<LogLine>& lines = Logger::GetInstance().GetLast(1000);
    std::vector<LogLine> since;
    for (const LogLine& line : lines) {
        // Clearing at every match makes the last marker count. The same marker text is logged once
        // per window kind, so one process may hold it twice: from "m, a, m, b" only "b" is
        // returned.
        if (line.text == marker) {
            since.clear();
        } else {
            since.push_back(line);
        }
    }
    return since;
}

// Goes through PrintTo above, so a test reads as BothWindows/VulkanLifecycleTest.<test>/Hidden or
// /Visible instead of ending in an index.
std::string WindowKindName(const testing::TestParamInfo<WindowEnum>& info) {
    return testing::PrintToString(info.param);
}

// Each test runs for both window kinds, built the way the factory builds them.
class VulkanLifecycleTest : public testing::TestWithParam<WindowEnum> {
  protected:
    // Goes through the factory, so the window comes with a Vulkan device attached. Tests that look
    // at the window before it has a device use ConstructWindow.
    std::unique_ptr<WindowInterface> CreateWindow() {
        return opengl::CreateSDLWindow(GetParam(), DeviceEnum::VULKAN, {64, 48});
    }
    // The window alone, without a device.
    std::unique_ptr<WindowInterface> ConstructWindow() {
        // Both branches use the 64 x 48 of CreateWindow, which the size checks in the tests rely
        // on.
        if (GetParam() == WindowEnum::NONE)
            return std::make_unique<SDLVulkanNone>(glm::uvec2(64, 48));
        return std::make_unique<SDLVulkanWindow>(glm::uvec2(64, 48));
    }
};

INSTANTIATE_TEST_SUITE_P(BothWindows, VulkanLifecycleTest,
                         testing::Values(WindowEnum::NONE, WindowEnum::SDL2), WindowKindName);

// Follows one window through its whole life: the journal shows the making, the body checks that
// window and device share one instance, and the journal, emptied in between, then shows the
// release. The log is read last, so that messages from the tear-down count too.
TEST_P(VulkanLifecycleTest, FactoryMakesEverythingAndReleasesItInOrder) {
    // Declared before the recorder and the window, so it outlives both: lines are still added to
    // it while the window is being destroyed.
    test::Journal journal;
    const LifecycleRecorder recorder(journal);
    const std::string marker = "(before the Vulkan window)";
    Logger::GetInstance().GetLogger()->info(marker);
    {
        // The window lives in a block of its own. Its destructor has run by the closing brace,
        // while journal and recorder are still there to take down the release.
        const auto window = CreateWindow();
        ASSERT_NE(window, nullptr);
        // The order follows what depends on what: the messenger and the surface need the instance,
        // the surface also needs the window, and the logical device comes last.
        EXPECT_THAT(journal, ElementsAre("made SDL", "made library", "made window", "made instance",
                                         "made messenger", "made surface", "made logical device"));
        // Handed over after the first journal check, so that the handler's destructor also leaves
        // a line. The last entry expected below, "~input, SDL down", means the handler is
        // destroyed when SDL has already been shut down.
        window->SetInputInterface(std::make_unique<JournalingInput>(journal));

        EXPECT_EQ(window->GetWindowEnum(), GetParam());
        EXPECT_EQ(window->GetSize(), glm::uvec2(64, 48));
        // A pointer cast yields null for another device type, and the assertion then ends the test
        // before the pointer is used.
        auto* device = dynamic_cast<Device*>(&window->GetDevice());
        ASSERT_NE(device, nullptr);
        // This is how other code tells a Vulkan window from an OpenGL one.
        EXPECT_EQ(device->GetDeviceEnum(), DeviceEnum::VULKAN);
        // The device works on the instance the window made.
        void* instance = window->CreateGraphicContext();
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(device->GetDeviceContext(), instance);
        EXPECT_NE(device->GetLogicalDevice(), nullptr);
        // The usual two calls of a Vulkan enumeration: with a null array it only reports the
        // count, then the second call fills an array of that size. The first result is asserted
        // because the array's size rests on it.
        std::uint32_t count = 0;
        ASSERT_EQ(vkEnumeratePhysicalDevices(static_cast<VkInstance>(instance), &count, nullptr),
                  VK_SUCCESS);
        std::vector<VkPhysicalDevice> physical_devices(count);
        vkEnumeratePhysicalDevices(static_cast<VkInstance>(instance), &count,
                                   physical_devices.data());
        // A physical device handle belongs to the instance it was enumerated from, so finding the
        // device's choice in this list shows that it was picked from the window's own instance.
        EXPECT_THAT(physical_devices, Contains(device->GetPhysicalDevice()));
        // Drops the "made" lines, so that the check after the block sees the release alone.
        journal.clear();
    }
    // This is not the plain reverse of the making: the messenger goes before the surface although
    // it was made before it. Both still go before the instance, as Vulkan demands of objects
    // created from an instance.
    EXPECT_THAT(journal, ElementsAre("released logical device", "released messenger",
                                     "released surface", "released instance", "released window",
                                     "released library", "released SDL", "~input, SDL down"));
    // A validation-free run: the messenger reported no error, and the device
    // choice named the device it looked at.
    const std::vector<LogLine> lines = LogSince(marker);
    std::vector<std::string> texts;
    for (const LogLine& line : lines) {
        // An expectation rather than an assertion, so that one run prints the text of each error
        // line and not just the first.
        EXPECT_LT(line.level, kError) << line.text;
        texts.push_back(line.text);
    }
    EXPECT_THAT(texts, Contains("Creating Vulkan Device"));
    // Only the prefix is compared, since the rest depends on the machine's driver.
    EXPECT_THAT(texts, Contains(StartsWith("Physical Device: ")));
}

// Compares two lists for one window: the extensions its constructor logged, and the ones SDL names
// when asked afterwards. Using the bare window keeps a device's log lines out of the range.
TEST_P(VulkanLifecycleTest, LogsTheExtensionsSdlAsksForAndThenDebugUtils) {
    const std::string marker = "(before the extensions)";
    Logger::GetInstance().GetLogger()->info(marker);
    const auto window = ConstructWindow();
    std::vector<std::string> logged;
    for (const LogLine& line : LogSince(marker)) {
        // Searching backwards from position 0 can match only at the start of the text, which makes
        // this a "starts with" test.
        if (line.text.rfind("Extension: ", 0) == 0) {
            EXPECT_EQ(line.level, kInfo);
            logged.push_back(line.text);
        }
    }
    auto* sdl_window = static_cast<SDL_Window*>(window->GetWindowContext());
    // Asked in two calls again: the count with a null array, then the names into an array of that
    // size.
    unsigned int count = 0;
    ASSERT_TRUE(SDL_Vulkan_GetInstanceExtensions(sdl_window, &count, nullptr));
    std::vector<const char*> sdl_names(count);
    ASSERT_TRUE(SDL_Vulkan_GetInstanceExtensions(sdl_window, &count, sdl_names.data()));
    std::vector<std::string> expected;
    for (const char* name : sdl_names) expected.push_back(std::string("Extension: ") + name);
    // Has to be appended last, because ElementsAreArray compares position by position. With SDL's
    // names A and B the log must read A, B, VK_EXT_debug_utils.
    expected.push_back("Extension: VK_EXT_debug_utils");
    EXPECT_THAT(logged, ElementsAreArray(expected));
    // Guards the comparison above: had SDL named no extension at all, it would still pass with
    // debug utils alone. A window surface cannot be made without this one.
    EXPECT_THAT(logged, Contains("Extension: VK_KHR_surface"));
}

TEST_P(VulkanLifecycleTest, WindowIsAnSdlVulkanWindowOfItsKind) {
    const auto window = ConstructWindow();
    // The window interface hands out an untyped pointer; for both Vulkan windows it is the
    // SDL_Window, which lets the test ask SDL itself instead of trusting the getters.
    auto* sdl_window = static_cast<SDL_Window*>(window->GetWindowContext());
    ASSERT_NE(sdl_window, nullptr);
    const std::uint32_t flags = SDL_GetWindowFlags(sdl_window);
    EXPECT_TRUE(flags & SDL_WINDOW_VULKAN);
    // The comparison with 0 turns the masked bit into a bool. Without it the flag's own value
    // would be compared with true, and the two differ even when the window is hidden.
    EXPECT_EQ((flags & SDL_WINDOW_HIDDEN) != 0, GetParam() == WindowEnum::NONE);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl_window, &width, &height);
    EXPECT_EQ(glm::uvec2(width, height), glm::uvec2(64, 48));
    // The hidden window has no title to show; the visible one shows it.
    window->SetWindowTitle("A title");
    EXPECT_STREQ(SDL_GetWindowTitle(sdl_window),
                 GetParam() == WindowEnum::NONE ? "Vulkan Headless" : "A title");
    EXPECT_EQ(window->GetFullScreenEnum(), FullScreenEnum::WINDOW);
    // ConstructWindow attached no device, and asking for one is an error with its own text rather
    // than a null reference.
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { window->GetDevice(); }), "No device.");
}

TEST_P(VulkanLifecycleTest, TheGuiFactoryGivesNoPluginForAVulkanDevice) {
    const auto window = CreateWindow();
    EXPECT_EQ(window->GetDevice().GetDeviceEnum(), DeviceEnum::VULKAN);
    // The factory answers with null and does not throw, so a caller has to look at the pointer
    // before using it.
    EXPECT_EQ(opengl::gui::CreateDrawGui(*window, {}, 24.0f), nullptr);
}

// Two texts are told apart here. The window's own refusals say "Not implemented yet!" while the
// device's say "Not implemented!", so the exact comparison also shows which of the two objects
// refused.
TEST_P(VulkanLifecycleTest, RefusesKeyCallbacksPixelsPerInchAndEveryDeviceOperation) {
    const auto window = CreateWindow();
    // Generic over the call, so that it takes the lambdas written in place as well as the
    // std::function entries of the table below.
    const auto refused = [](auto call) { return ErrorOf<std::runtime_error>(call); };
    EXPECT_EQ(refused([&] { window->AddKeyCallback(SDLK_a, [] { return true; }); }),
              "Not implemented yet!");
    EXPECT_EQ(refused([&] { window->RemoveKeyCallback(SDLK_a); }), "Not implemented yet!");
    EXPECT_EQ(refused([&] { window->GetPixelPerInch(0); }), "Not implemented yet!");
    // The size is stored before the device refuses to resize.
    EXPECT_EQ(refused([&] {
                  window->Resize({80, 60}, FullScreenEnum::WINDOW);
              }),
              "Not implemented!");
    // The window was made 64 x 48. Reading 80 x 60 here means that the exception does not roll the
    // stored size back.
    EXPECT_EQ(window->GetSize(), glm::uvec2(80, 60));

    DeviceInterface& device = window->GetDevice();
    // Pairs each operation with its name for the failure message. The arguments are null or empty
    // because a refusal is expected before they are used. The lambdas hold the device by
    // reference, so the table must not outlive the window.
    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"Clear",
         [&] {
             device.Clear({0, 0, 0, 1});
         }},
        {"Startup", [&] { device.Startup(nullptr); }},
        {"AddPlugin", [&] { device.AddPlugin(nullptr); }},
        {"GetPluginPtrs", [&] { device.GetPluginPtrs(); }},
        {"GetPluginNames", [&] { device.GetPluginNames(); }},
        {"RemovePlugin", [&] { device.RemovePlugin("plugin"); }},
        {"Display", [&] { device.Display(0.0); }},
        {"Cleanup", [&] { device.Cleanup(); }},
        {"Resize",
         [&] {
             device.Resize({1, 1});
         }},
        {"GetSize", [&] { device.GetSize(); }},
        {"ScreenShot", [&] { device.ScreenShot("shot.png"); }},
        {"SetStereo", [&] { device.SetStereo(StereoEnum::NONE, 0.0f, {}, false); }},
        {"CreatePointBuffer", [&] { device.CreatePointBuffer({}); }},
        {"CreateIndexBuffer", [&] { device.CreateIndexBuffer({}); }},
        {"CreateStaticMesh", [&] { device.CreateStaticMesh({}); }},
        {"CreateTexture", [&] { device.CreateTexture({}); }},
    };
    // Expectations let the loop go on after a mismatch, so one run lists every operation that no
    // longer refuses.
    for (const auto& [name, call] : operations) {
        EXPECT_EQ(refused(call), "Not implemented!") << name;
    }
    // Startup is refused, so there never is a level.
    EXPECT_EQ(refused([&] { device.GetLevel(); }), "No level.");
    // The plain getters answer instead of throwing. What they give is the state with no stereo: no
    // eye distance and a focus point at the origin.
    EXPECT_EQ(device.GetStereoEnum(), StereoEnum::NONE);
    EXPECT_EQ(device.GetInterocularDistance(), 0.0f);
    EXPECT_EQ(device.GetFocusPoint(), glm::vec3(0.0f));
}

// The text expected from Run is the one the device operations give, so the pass stops at the
// device. Neither the caller's callback nor the event queue has been touched by then.
TEST_P(VulkanLifecycleTest, RunEndsWithNotImplementedBeforeAnyEventIsPolled) {
    const auto window = CreateWindow();
    // Flushed after the window is made, because making one can queue events of its own, and before
    // the key is pushed, which has to stay.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    opengl::test::PushKey(SDL_KEYDOWN, SDLK_a);
    bool called = false;
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { window->Run([&] { called = true; }); }),
              "Not implemented!");
    EXPECT_FALSE(called);
    // With a null buffer SDL only counts the queued events of this type and removes none. A count
    // of 1 means the key press is still waiting.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
}

// Forces SDL's video driver for its lifetime.
class ScopedVideoDriver {
  public:
    // SDL reads the variable when its video part starts, so the object has to exist before the
    // window is constructed. The final 1 lets the driver replace a value that is already set.
    explicit ScopedVideoDriver(const char* driver) { setenv("SDL_VIDEODRIVER", driver, 1); }
    // Runs however the block is left, so a failed assertion does not carry the forced driver into
    // the next test.
    ~ScopedVideoDriver() { unsetenv("SDL_VIDEODRIVER"); }
    // A copy would unset the variable when it is destroyed, while the first object still counts on
    // it.
    ScopedVideoDriver(const ScopedVideoDriver&) = delete;
    ScopedVideoDriver& operator=(const ScopedVideoDriver&) = delete;
};

// Covers two steps that SDL itself refuses. In both, the error names the step and the journal
// holds what had been made until then, along with its release.
TEST_P(VulkanLifecycleTest, SdlFailuresNameTheStepWithSdlsError) {
    test::Journal journal;
    const LifecycleRecorder recorder(journal);
    {
        // SDL knows no driver of this name, so its video part cannot start and the very first step
        // fails.
        const ScopedVideoDriver driver("velorin_no_such_driver");
        EXPECT_THAT(ErrorOf<std::runtime_error>([&] { ConstructWindow(); }),
                    StartsWith("Couldn't initialize SDL: "));
        // A step is journalled once it has succeeded. Nothing had been made, so there is nothing
        // to release either.
        EXPECT_THAT(journal, IsEmpty());
    }
    {
        // SDL's dummy video driver starts, but has no Vulkan support.
        const ScopedVideoDriver driver("dummy");
        // Kept in a variable because it is checked twice: for the step's name at the front, and
        // for being longer than that, which means some text from SDL follows.
        const std::string error = ErrorOf<std::runtime_error>([&] { ConstructWindow(); });
        EXPECT_THAT(error, StartsWith("Couldn't load Vulkan library: "));
        EXPECT_GT(error.size(), std::string("Couldn't load Vulkan library: ").size());
        // SDL had started when the library failed to load, so SDL alone is released and no "made
        // library" appears.
        EXPECT_THAT(journal, ElementsAre("made SDL", "released SDL"));
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// A constructor failing after any step releases what it had made, in the
// tear-down order, and leaves SDL shut down.
struct FailureCase {
    // Follows the window kind in the test's name, so it has to be unique among the cases and made
    // of letters and digits only.
    std::string name;
    // The step after which the recorder throws. The thing itself has been made by then, so its own
    // release belongs to the journal as well.
    VulkanResource failing;
    // The whole journal expected, in order: first the makings up to the failing step, then the
    // releases.
    std::vector<std::string> journal;
    // Lets gtest print a case by its name; without a printer it would fall back to the object's
    // raw bytes.
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class VulkanConstructionFailureTest
    : public testing::TestWithParam<std::tuple<WindowEnum, FailureCase>> {};

// Goes through the factory and not through a window's constructor, because the last case fails
// while the logical device is made, which a bare window does not have.
TEST_P(VulkanConstructionFailureTest, ReleasesWhatWasMade) {
    const auto& [window_enum, c] = GetParam();
    test::Journal journal;
    LifecycleRecorder recorder(journal);
    // Set before the window is made, since the steps run inside the factory call. For
    // VULKAN_LIBRARY the journal gets "made library", the exception follows, and the library is
    // released before SDL.
    recorder.FailAfter(c.failing);
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] {
                  opengl::CreateSDLWindow(window_enum, DeviceEnum::VULKAN, {64, 48});
              }),
              "injected failure");
    EXPECT_THAT(journal, ElementsAreArray(c.journal));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

const std::vector<std::string> kMadeUpToSurface = {
    "made SDL", "made library", "made window", "made instance", "made messenger", "made surface"};

// Two window kinds times seven failing steps give 14 tests. Each release list is the full
// tear-down order without the steps that were not reached: after a failure at the messenger it
// goes from "released messenger" straight to "released instance", as there is no surface yet.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, VulkanConstructionFailureTest,
    testing::Combine(
        testing::Values(WindowEnum::NONE, WindowEnum::SDL2),
        testing::Values(FailureCase{"Sdl", VulkanResource::SDL, {"made SDL", "released SDL"}},
                        FailureCase{
                            "Library",
                            VulkanResource::VULKAN_LIBRARY,
                            {"made SDL", "made library", "released library", "released SDL"}},
                        FailureCase{"Window",
                                    VulkanResource::WINDOW,
                                    {"made SDL", "made library", "made window", "released window",
                                     "released library", "released SDL"}},
                        FailureCase{"Instance",
                                    VulkanResource::INSTANCE,
                                    {"made SDL", "made library", "made window", "made instance",
                                     "released instance", "released window", "released library",
                                     "released SDL"}},
                        FailureCase{"Messenger",
                                    VulkanResource::DEBUG_MESSENGER,
                                    {"made SDL", "made library", "made window", "made instance",
                                     "made messenger", "released messenger", "released instance",
                                     "released window", "released library", "released SDL"}},
                        FailureCase{"Surface",
                                    VulkanResource::SURFACE,
                                    {"made SDL", "made library", "made window", "made instance",
                                     "made messenger", "made surface", "released messenger",
                                     "released surface", "released instance", "released window",
                                     "released library", "released SDL"}},
                        FailureCase{"LogicalDevice",
                                    VulkanResource::LOGICAL_DEVICE,
                                    {"made SDL", "made library", "made window", "made instance",
                                     "made messenger", "made surface", "made logical device",
                                     "released logical device", "released messenger",
                                     "released surface", "released instance", "released window",
                                     "released library", "released SDL"}})),
    [](const testing::TestParamInfo<std::tuple<WindowEnum, FailureCase>>& param) {
        // Joins both parameters into one name, such as HiddenSurface or VisibleLibrary.
        return testing::PrintToString(std::get<0>(param.param)) + std::get<1>(param.param).name;
    });

// The debug messenger on a real instance: messages pass through the Vulkan
// loader's C frames into the callback; an error comes out as an exception only
// once the call has returned.
class VulkanMessengerTest : public testing::TestWithParam<WindowEnum> {};

INSTANTIATE_TEST_SUITE_P(BothWindows, VulkanMessengerTest,
                         testing::Values(WindowEnum::NONE, WindowEnum::SDL2), WindowKindName);

// Sends one message into the instance's debug messengers, as a layer would. The function belongs
// to an extension and has to be looked up at run time, hence the dispatch table, which must come
// from the same window as the instance.
void Submit(WindowInterface& window, vk::DispatchLoaderDynamic& dispatch,
            vk::DebugUtilsMessageSeverityFlagBitsEXT severity, const char* text) {
    vk::DebugUtilsMessengerCallbackDataEXT data;
    data.pMessage = text;
    vk::Instance(static_cast<VkInstance>(window.CreateGraphicContext()))
        .submitDebugUtilsMessageEXT(severity, vk::DebugUtilsMessageTypeFlagBitsEXT::eValidation,
                                    data, dispatch);
}

TEST_P(VulkanMessengerTest, WarningsAreLoggedAndErrorsRaisedAfterTheCall) {
    std::unique_ptr<WindowInterface> window;
    vk::DispatchLoaderDynamic* dispatch = nullptr;
    // GetDispatch is called on the concrete class, so the pointer is fetched before the window is
    // moved into the interface pointer. Moving a unique_ptr leaves the object in place, and the
    // pointer stays good.
    if (GetParam() == WindowEnum::NONE) {
        auto none = std::make_unique<SDLVulkanNone>(glm::uvec2(64, 48));
        dispatch = none->GetDispatch();
        window = std::move(none);
    } else {
        auto visible = std::make_unique<SDLVulkanWindow>(glm::uvec2(64, 48));
        dispatch = visible->GetDispatch();
        window = std::move(visible);
    }
    using Severity = vk::DebugUtilsMessageSeverityFlagBitsEXT;
    // Logged after the window was made, so that the constructor's own lines are not counted among
    // the messages.
    const std::string marker = "(before the messages)";
    Logger::GetInstance().GetLogger()->info(marker);
    Submit(*window, *dispatch, Severity::eVerbose, "a verbose message");
    Submit(*window, *dispatch, Severity::eInfo, "an info message");
    Submit(*window, *dispatch, Severity::eWarning, "a warning message");
    // None of the three messages so far is an error, so nothing may have been recorded for
    // raising.
    EXPECT_EQ(ErrorOf([] { RaiseRecordedDebugError(); }), "(no error)");
    // Level and text are copied into pairs, which gmock can compare and print without knowing
    // LogLine.
    std::vector<std::pair<std::int32_t, std::string>> logged;
    for (const LogLine& line : LogSince(marker)) logged.emplace_back(line.level, line.text);
    // The messenger does not ask for info messages.
    EXPECT_THAT(logged, Contains(std::pair<std::int32_t, std::string>(kInfo, "a verbose message")));
    // The level is left open, so the text must be absent at whatever level it might have been
    // logged.
    EXPECT_THAT(logged, Not(Contains(testing::Pair(testing::_, "an info message"))));
    EXPECT_THAT(logged, Contains(std::pair<std::int32_t, std::string>(kWarn, "a warning message")));

    // The submitting call returns normally; the wrapper raises afterwards.
    Submit(*window, *dispatch, Severity::eError, "a made-up error");
    // The callback only records the error, since an exception must not pass through the loader's C
    // code. It becomes an exception here, with the message as its text.
    EXPECT_EQ(ErrorOf<std::runtime_error>([] { RaiseRecordedDebugError(); }), "a made-up error");
}

// Where the failure cases above throw from the recorder, here an error message arrives in the
// middle of construction, and the constructor has to turn it into an exception by itself.
TEST_P(VulkanMessengerTest, AnErrorDuringConstructionFailsItAndReleasesEverything) {
    test::Journal journal;
    LifecycleRecorder recorder(journal);
    // The driver reports an error while the surface is made.
    recorder.on_made = [](VulkanResource resource) {
        // The hook runs after each step; the other steps must pass untouched for construction to
        // get as far as the surface.
        if (resource != VulkanResource::SURFACE) return;
        // The plain C struct does not fill in its own type, unlike the C++ one in Submit, so sType
        // is set by hand.
        VkDebugUtilsMessengerCallbackDataEXT data{};
        data.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT;
        data.pMessage = "surface trouble";
        DebugMessengerCallback(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
                               VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT, &data, nullptr);
    };
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] {
                  opengl::CreateSDLWindow(GetParam(), DeviceEnum::VULKAN, {64, 48});
              }),
              "surface trouble");
    // Looser than the failure cases, which already fix the full order: the instance is released,
    // SDL goes last, and the device was not started.
    EXPECT_THAT(journal, Contains("released instance"));
    EXPECT_EQ(journal.back(), "released SDL");
    EXPECT_THAT(journal, Not(Contains("made logical device")));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

}  // namespace
}  // namespace vessa::vulkan
