// Frames per second of the game's world view at 1280x720 with 200 visible
// spheres, against the same scene drawn by a naive distance-field march (the
// bench-only shader "bench_naive_march"). Both run in one process on the same
// hidden window and device: each builds the client level (the naive one with
// its program's shader swapped), sets the uniforms the play state sets and
// draws whole frames, waiting for each to finish. The two are measured in
// turns, round after round (each round starting with the other shader), so
// that a machine busy with something else slows both alike; each round gives
// a ratio, and the median round is the figure.
//
// Run from the source tree under scripts/with-xvfb.sh:
//   build/bench/velorin_world_view_bench [--frames N] [--rounds N]
//                                        [--screenshot DIRECTORY] [--render-scale N]
// --frames is per shader and round; --screenshot saves each shader's last frame
// as world_<shader>.png; --render-scale N draws the world texture at 1/N of the
// window's size and measures the world view alone (the comparison is made at
// full size).

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "bench/play_world.h"
#include "client/network/world_simulator.h"
#include "client/play/follow_camera.h"
#include "client/play/world_view.h"
#include "engine/file.h"
#include "engine/level_builder.h"
#include "engine/logger.h"
#include "engine/opengl/window_factory.h"
#include "engine/proto/level.pb.h"
#include "rules/vector_math.h"

namespace {

constexpr glm::uvec2 kWindowSize{1280, 720};
constexpr int kVisibleSpheres = 200;
// The earth, the moon, 180 food elements and 18 characters, all near the player.
constexpr int kElements = 182;
constexpr int kCharacters = 18;
constexpr double kSpreadCosine = 0.9;
constexpr char kLevelFile[] = "asset/json/velorin_client.json";

using Clock = std::chrono::steady_clock;

struct Options {
    int frames = 3;
    int rounds = 6;
    std::filesystem::path screenshot_directory;
    int render_scale = 1;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--frames" && i + 1 < argc) {
            options.frames = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--rounds" && i + 1 < argc) {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--screenshot" && i + 1 < argc) {
            options.screenshot_directory = argv[++i];
        } else if (argument == "--render-scale" && i + 1 < argc) {
            options.render_scale = std::max(1, std::atoi(argv[++i]));
        } else {
            throw std::runtime_error(
                "usage: velorin_world_view_bench [--frames N] [--rounds N] "
                "[--screenshot DIRECTORY] [--render-scale N]");
        }
    }
    return options;
}

// What the play state hands the world view in one frame of the scene.
struct Frame {
    velorin::Spheres spheres;
    velorin::CameraView camera;
};

Frame MakeFrame() {
    velorin::WorldSimulator world;
    velorin::bench::FillWorld(world, kElements, kCharacters, kSpreadCosine);
    const proto::Character own = world.GetCharacter(velorin::bench::kPlayerName);
    Frame frame;
    frame.spheres = world.BuildSpheres(velorin::Normalize(own.physic().position()), 0.0);
    if (frame.spheres.positions.size() != kVisibleSpheres) {
        throw std::runtime_error("The scene shows " +
                                 std::to_string(frame.spheres.positions.size()) + " spheres, not " +
                                 std::to_string(kVisibleSpheres) + ".");
    }
    // A new play state's first camera, with a fixed instead of a random forward.
    float yaw = 0.0f, pitch = -20.0f, distance = 5.0f, last_wheel = 0.0f;
    glm::vec3 forward(0.0f), move_direction(0.0f);
    frame.camera = velorin::UpdateCamera(
        own, {0.0f, 0.0f}, 0.0f, {yaw, pitch, distance, forward, move_direction, last_wheel},
        [] { return glm::vec3(0.3f, 0.0f, 1.0f); });
    return frame;
}

struct Measure {
    double frames_per_second;
    double seconds;
    int frames;
};

// Draws frames of the level the device holds, as the play state feeds it.
Measure DrawFrames(vessa::DeviceInterface& device, const Frame& frame, int frames) {
    auto& level = device.GetLevel();
    auto& program = level.GetProgramFromId(level.GetIdFromName(velorin::kWorldViewProgramName));
    velorin::SphereUniforms sphere_uniforms;
    const auto draw = [&](double time) {
        program.Use();
        sphere_uniforms.Set(program, frame.spheres, vessa::Logger::GetInstance());
        velorin::SetCameraUniforms(program, frame.camera);
        velorin::SetRenderScaleUniform(program, level, device.GetSize());
        program.UnUse();
        device.Display(time);
        glFinish();
    };
    draw(0.0);  // compiles the driver's code for the shader
    const auto start = Clock::now();
    for (int i = 1; i <= frames; ++i) draw(i / 60.0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {frames / seconds, seconds, frames};
}

Measure MeasureShader(vessa::DeviceInterface& device, vessa::proto::Level level,
                      const std::string& shader, const Frame& frame, const Options& options,
                      bool screenshot) {
    for (auto& program : *level.mutable_programs()) {
        if (program.name() == velorin::kWorldViewProgramName) program.set_shader(shader);
    }
    for (auto& texture : *level.mutable_textures()) {
        if (texture.name() != level.default_texture_name()) continue;
        texture.mutable_size()->set_x(-options.render_scale);
        texture.mutable_size()->set_y(-options.render_scale);
    }
    device.Startup(vessa::proto::BuildLevel(kWindowSize, level));
    const Measure measure = DrawFrames(device, frame, options.frames);
    if (screenshot && !options.screenshot_directory.empty()) {
        device.ScreenShot((options.screenshot_directory / ("world_" + shader + ".png")).string());
    }
    return measure;
}

void PrintMeasure(const char* name, const Measure& measure) {
    std::printf("  %-20s %8.3f fps  %9.1f ms/frame  (%d frames in %.2f s)\n", name,
                measure.frames_per_second, 1000.0 / measure.frames_per_second, measure.frames,
                measure.seconds);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = ParseOptions(argc, argv);
        const auto level = vessa::file::LoadProtoFromJsonFile<vessa::proto::Level>(
            vessa::file::FindFile(kLevelFile));
        const Frame frame = MakeFrame();
        auto window = vessa::opengl::CreateSDLWindow(vessa::WindowEnum::NONE,
                                                     vessa::DeviceEnum::OPENGL, kWindowSize);
        auto& device = window->GetDevice();
        std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        std::printf("scene:    %ux%u, %d visible spheres, world texture 1/%d of the window\n",
                    kWindowSize.x, kWindowSize.y, kVisibleSpheres, options.render_scale);

        std::vector<double> exact_rates;
        std::vector<double> naive_rates;
        std::vector<double> ratios;
        for (int round = 1; round <= options.rounds; ++round) {
            std::printf("round %d\n", round);
            const bool last = round == options.rounds;
            const auto exact = [&] {
                const Measure m =
                    MeasureShader(device, level, "velorin_world", frame, options, last);
                PrintMeasure("exact intersection", m);
                exact_rates.push_back(m.frames_per_second);
                return m;
            };
            if (options.render_scale != 1) {
                exact();
                continue;
            }
            const auto naive = [&] {
                const Measure m =
                    MeasureShader(device, level, "bench_naive_march", frame, options, last);
                PrintMeasure("naive march", m);
                naive_rates.push_back(m.frames_per_second);
                return m;
            };
            // Each shader goes first every other round.
            double exact_fps = 0.0;
            double naive_fps = 0.0;
            if (round % 2 == 1) {
                exact_fps = exact().frames_per_second;
                naive_fps = naive().frames_per_second;
            } else {
                naive_fps = naive().frames_per_second;
                exact_fps = exact().frames_per_second;
            }
            ratios.push_back(exact_fps / naive_fps);
            std::printf("  speed-up %.1fx\n", ratios.back());
        }
        std::printf("exact intersection: median %.3f fps over %d rounds\n", Median(exact_rates),
                    options.rounds);
        if (ratios.empty()) return 0;
        std::printf("naive march:        median %.3f fps\n", Median(naive_rates));
        std::printf(
            "speed-up exact/naive: median %.1fx (%.1f-%.1f over %d rounds; goal: at "
            "least 5x)\n",
            Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end()), options.rounds);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
