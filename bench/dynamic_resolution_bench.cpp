// Frames per second of the real client playing a world of 200 visible spheres
// in a 1280x720 window, with the world's resolution following the frame time
// (the game's settings) against the level's fixed full size, in the same run:
// blocks of a few seconds of each, alternating, so that whatever else the
// machine does falls on both alike. Prints the median frames per second of
// each, their ratio, and the resolution the dynamic blocks drew at.
// --edge-smoothing compares, the same way, the game's settings with the same
// but a picture drawn at a lower resolution stretched as it is, its edges not
// smoothed first: what the smoothing costs.
//
// Run it from the source tree under scripts/with-xvfb.sh (whose screen must
// hold the window):
//   scripts/with-xvfb.sh build/bench/velorin_dynamic_resolution_bench [--seconds S]
//       [--size WIDTHxHEIGHT] [--spheres N] [--edge-smoothing]
// S is the time of each setting (default 20), in four blocks each.
#include <SDL.h>
#include <glm/vec2.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/playing_client.h"
#include "client/state/state_play.h"
#include "client/velorin_app.h"
#include "engine/opengl/device.h"
#include "engine/opengl/texture.h"
#include "engine/texture_interface.h"
#include "tests/client/test_server.h"

namespace {

// The earth, the moon, 180 food elements and 18 characters, all near the
// player: 200 spheres in view, as in the world-view benchmark (unless
// --spheres says otherwise: a tenth of them characters).
constexpr int kSpheres = 200;
constexpr double kSpreadCosine = 0.9;
constexpr int kBlocksEach = 4;
// The first frames of a block (the level being built, the first frame's
// camera) are not counted.
constexpr double kWarmUpSeconds = 1.0;

using Clock = std::chrono::steady_clock;

struct Block {
    // Frame times after the warm-up, in seconds.
    std::vector<double> frames;
    // The world's drawn width over the window's at the block's end.
    double last_scale = 1.0;
};

// What a block plays with.
struct Setting {
    const char* name;
    // The game's dynamic resolution, or the level's fixed full size.
    bool dynamic;
    bool edge_smoothing;
};

// Plays seconds in a new client of a window of size.
Block Play(velorin::test::TestServer& server, const Setting& setting, glm::uvec2 size, int spheres,
           double seconds) {
    velorin::ClientOptions options;
    options.desktop_full_screen = false;
    options.size = size;
    options.adjust_parameters = [dynamic = setting.dynamic](proto::ClientParameter& parameter) {
        if (!dynamic) parameter.mutable_dynamic_resolution()->set_target_frames_per_second(0.0);
    };
    velorin::VelorinApp app(options);
    dynamic_cast<vessa::opengl::Device&>(app.GetApplication().GetWindow().GetDevice())
        .SetEdgeSmoothing(setting.edge_smoothing);
    Block block;
    bool started = false;
    Clock::time_point start;
    Clock::time_point last;
    app.Run([&] {
        const Clock::time_point now = Clock::now();
        if (!started) {
            started = true;
            app.GetStateMachine().ChangeState(std::make_unique<velorin::state::StatePlay>(
                app.GetApplication(), app.GetAudio(),
                velorin::bench::PlayingClient(server, spheres - spheres / 10, spheres / 10,
                                              kSpreadCosine)));
            start = last = Clock::now();
            return;
        }
        const double since_start = std::chrono::duration<double>(now - start).count();
        if (since_start > kWarmUpSeconds) {
            block.frames.push_back(std::chrono::duration<double>(now - last).count());
        }
        last = now;
        if (since_start > kWarmUpSeconds + seconds) {
            vessa::LevelInterface& level = app.GetApplication().GetWindow().GetDevice().GetLevel();
            const vessa::TextureInterface& world =
                level.GetTextureFromId(level.GetDefaultTextureId());
            block.last_scale = vessa::opengl::ShownRegionOf(world).x * world.GetSize().x /
                               app.GetApplication().GetWindow().GetSize().x;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    return block;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20.0;
    glm::uvec2 size = {1280, 720};
    bool edge_smoothing = false;
    int spheres = kSpheres;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--seconds" && i + 1 < argc) {
            seconds = std::max(1.0, std::atof(argv[++i]));
        } else if (option == "--size" && i + 1 < argc &&
                   std::sscanf(argv[++i], "%ux%u", &size.x, &size.y) == 2 && size.x > 0 &&
                   size.y > 0) {
        } else if (option == "--spheres" && i + 1 < argc) {
            spheres = std::max(3, std::atoi(argv[++i]));
        } else if (option == "--edge-smoothing") {
            edge_smoothing = true;
        } else {
            std::fprintf(stderr,
                         "usage: velorin_dynamic_resolution_bench [--seconds S] "
                         "[--size WIDTHxHEIGHT] [--spheres N] [--edge-smoothing]\n");
            return 2;
        }
    }
    // The first setting of each pair is the one compared with; the second is
    // the game's own.
    const Setting game{"dynamic", true, true};
    const Setting against = edge_smoothing ? Setting{"dynamic, edges not smoothed", true, false}
                                           : Setting{"full size", false, true};
    velorin::test::TestServer server;
    std::vector<double> compared;
    std::vector<double> played_by_game;
    for (int block = 0; block < 2 * kBlocksEach; ++block) {
        const Setting& setting = block % 2 == 1 ? game : against;
        const Block played = Play(server, setting, size, spheres, seconds / kBlocksEach);
        std::vector<double>& into = block % 2 == 1 ? played_by_game : compared;
        into.insert(into.end(), played.frames.begin(), played.frames.end());
        std::printf("block %d, %s: %zu frames, median %.1f frames/s, world drawn at %.0f %%\n",
                    block + 1, setting.name, played.frames.size(), 1.0 / Median(played.frames),
                    100.0 * played.last_scale);
    }
    const double compared_fps = 1.0 / Median(compared);
    const double game_fps = 1.0 / Median(played_by_game);
    std::printf("%s: %zu frames, median %.1f frames/s\n", against.name, compared.size(),
                compared_fps);
    std::printf("%s: %zu frames, median %.1f frames/s\n", game.name, played_by_game.size(),
                game_fps);
    std::printf("%s over %s: %.2fx\n", game.name, against.name, game_fps / compared_fps);
    return 0;
}
