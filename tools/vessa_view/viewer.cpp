#include "tools/vessa_view/viewer.h"

#include <SDL.h>

#include <memory>
#include <stdexcept>

#include "engine/application.h"
#include "engine/file.h"
#include "engine/opengl/window_factory.h"
#include "tools/vessa_view/inspector.h"

namespace vessa::view {

namespace {

// A level file named on the command line is taken as given when it exists, and
// otherwise searched for like any asset (so "asset/json/x.json" works from
// anywhere below the source tree).
std::filesystem::path ResolveLevelFile(const std::filesystem::path& level_file) {
    if (std::filesystem::is_regular_file(level_file)) return std::filesystem::absolute(level_file);
    return file::FindFile(level_file);
}

std::unique_ptr<WindowInterface> OpenWindow(WindowEnum kind, glm::uvec2 size) {
    auto window = opengl::CreateSDLWindow(kind, DeviceEnum::OPENGL, size);
    if (!window) throw std::runtime_error("Could not create an OpenGL window.");
    return window;
}

}  // namespace

void RunWindow(const Options& options) {
    const auto level_file = ResolveLevelFile(options.level_file);
    auto window = OpenWindow(WindowEnum::SDL2, options.size);
    window->AddKeyCallback(SDLK_ESCAPE, [] { return false; });
    AddInspector(*window);
    common::Application application(std::move(window));
    application.Startup(level_file);
    application.Run([] {});
}

void SaveScreenshot(const Options& options) {
    const auto level_file = ResolveLevelFile(options.level_file);
    common::Application application(OpenWindow(WindowEnum::NONE, options.size));
    application.Startup(level_file);
    // The hidden window's loop builds the level and draws the first frame, at time 0.
    application.Run([] {});
    DeviceInterface& device = application.GetWindow().GetDevice();
    for (std::uint32_t frame = 1; frame < options.frames; ++frame) {
        device.Display(frame / 60.0);
    }
    device.ScreenShot(options.screenshot.string());
}

}  // namespace vessa::view
