// Frames per second of the engine running a one-program level, as vessa-view
// runs it, against a bare loop that only clears and swaps, and of the engine
// with the GUI plugin in the game presentation (the level's picture filling the
// window, as the game draws it every frame). All run in the same visible
// 1280x720 window, so the window system, the context and the swap cost the
// same; the ratios are what the engine's frame and the GUI add on top. The bare
// loop runs in turns with the engine, round after round (each round starting
// with the other), and again with the engine and GUI, so that a machine busy
// with something else slows both sides of a ratio alike; each round gives a
// ratio against the bare loop, and the median round is the figure.
//
// Run from the source tree (the level and its shaders are found from the
// working directory), e.g. scripts/with-xvfb.sh build/bench/vessa_view_bench.

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/application.h"
#include "engine/file.h"
#include "engine/opengl/gui/create_draw_gui.h"
#include "engine/opengl/window_factory.h"

namespace {

constexpr glm::uvec2 kWindowSize{1280, 720};
// Lets the driver, the X server and the caches settle before timing.
constexpr std::uint32_t kWarmUpFrames = 30;
constexpr std::uint32_t kMeasuredFrames = 300;
constexpr int kRounds = 5;
constexpr const char* kLevelFile = "asset/json/bench_one_program.json";

using Clock = std::chrono::steady_clock;

// Times the frames after the warm-up. Tick is called at the same point of
// every frame, so the span between two ticks is exactly one whole frame.
class FrameCounter {
  public:
    void Tick() {
        ++frames_;
        if (frames_ == kWarmUpFrames) start_ = Clock::now();
        if (frames_ == kWarmUpFrames + kMeasuredFrames) end_ = Clock::now();
    }
    bool IsDone() const { return frames_ >= kWarmUpFrames + kMeasuredFrames; }
    std::uint32_t GetFrames() const { return frames_; }
    double GetSeconds() const { return std::chrono::duration<double>(end_ - start_).count(); }
    double GetFramesPerSecond() const { return kMeasuredFrames / GetSeconds(); }

  private:
    std::uint32_t frames_ = 0;
    Clock::time_point start_;
    Clock::time_point end_;
};

struct Measure {
    double frames_per_second;
    double seconds;
};

// The least a frame can do: take the window's events, clear, swap.
Measure MeasureBareLoop(SDL_Window* window) {
    FrameCounter counter;
    while (!counter.IsDone()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        glClearColor(0.2f, 0.0f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        counter.Tick();
        SDL_GL_SwapWindow(window);
    }
    return {counter.GetFramesPerSecond(), counter.GetSeconds()};
}

// The engine's own loop on the level. The callback runs once per frame after
// the level is drawn and before the swap, like the tick of the bare loop; a
// quit event ends the loop once enough frames are timed.
Measure MeasureEngine(vessa::common::Application& application) {
    FrameCounter counter;
    bool quit_pushed = false;
    application.Run([&] {
        counter.Tick();
        if (!counter.IsDone() || quit_pushed) return;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        if (SDL_PushEvent(&quit) < 0) {
            throw std::runtime_error(std::string("Could not end the loop: ") + SDL_GetError());
        }
        quit_pushed = true;
    });
    if (!counter.IsDone()) {
        throw std::runtime_error("The engine's loop ended after " +
                                 std::to_string(counter.GetFrames()) + " frames.");
    }
    return {counter.GetFramesPerSecond(), counter.GetSeconds()};
}

const char* GetString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "?";
}

void PrintConditions(SDL_Window* window) {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    std::printf("video driver: %s\n", SDL_GetCurrentVideoDriver());
    std::printf("renderer:     %s (%s)\n", GetString(GL_RENDERER), GetString(GL_VERSION));
    std::printf("drawable:     %dx%d\n", width, height);
    std::printf("swap interval: %d\n", SDL_GL_GetSwapInterval());
    std::printf("frames:       %u measured after %u warm-up frames\n", kMeasuredFrames,
                kWarmUpFrames);
}

void PrintMeasure(const char* name, const Measure& measure) {
    std::printf("%-7s %10.1f fps  %8.3f ms/frame  (%u frames in %.3f s)\n", name,
                measure.frames_per_second, 1000.0 / measure.frames_per_second, kMeasuredFrames,
                measure.seconds);
}

}  // namespace

int main() {
    try {
        const std::filesystem::path level_file = vessa::file::FindFile(kLevelFile);
        auto window = vessa::opengl::CreateSDLWindow(vessa::WindowEnum::SDL2,
                                                     vessa::DeviceEnum::OPENGL, kWindowSize);
        if (!window) throw std::runtime_error("Could not create an OpenGL window.");
        auto* sdl_window = static_cast<SDL_Window*>(window->GetWindowContext());
        PrintConditions(sdl_window);

        // Rounds of the bare loop and the engine, each first every other round,
        // then the same with the GUI plugin (which stays once added).
        const auto rounds = [&](const char* name, const auto& measure_engine) {
            std::vector<double> ratios;
            for (int round = 1; round <= kRounds; ++round) {
                Measure bare{};
                Measure engine{};
                if (round % 2 == 1) {
                    bare = MeasureBareLoop(sdl_window);
                    engine = measure_engine();
                } else {
                    engine = measure_engine();
                    bare = MeasureBareLoop(sdl_window);
                }
                std::printf("round %d\n", round);
                PrintMeasure("bare", bare);
                PrintMeasure(name, engine);
                ratios.push_back(engine.frames_per_second / bare.frames_per_second);
            }
            return ratios;
        };
        vessa::common::Application application(std::move(window));
        application.Startup(level_file);
        const std::vector<double> engine =
            rounds("engine", [&] { return MeasureEngine(application); });
        auto gui = vessa::opengl::gui::CreateDrawGui(application.GetWindow(), {}, 13.0f);
        gui->SetVisible(false);
        application.GetWindow().GetDevice().AddPlugin(std::move(gui));
        const std::vector<double> with_gui =
            rounds("gui", [&] { return MeasureEngine(application); });

        const auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            const std::size_t middle = values.size() / 2;
            return values.size() % 2 == 1 ? values[middle]
                                          : (values[middle - 1] + values[middle]) / 2.0;
        };
        const auto range = [](const std::vector<double>& values) {
            return std::pair{*std::min_element(values.begin(), values.end()),
                             *std::max_element(values.begin(), values.end())};
        };
        const auto [engine_low, engine_high] = range(engine);
        const auto [gui_low, gui_high] = range(with_gui);
        std::printf("ratio engine/bare: %.3f (%.3f-%.3f over %d rounds)\n", median(engine),
                    engine_low, engine_high, kRounds);
        std::printf("ratio gui/bare:    %.3f (%.3f-%.3f)\n", median(with_gui), gui_low, gui_high);
        std::printf("ratio gui/engine:  %.3f\n", median(with_gui) / median(engine));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
