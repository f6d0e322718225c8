// Frames per second of the real client playing a world of 200 visible spheres
// in a 1280x720 window, with the world's resolution following the frame time
// (the game's settings) against the level's fixed full size, in the same run:
// blocks of a few seconds of each, alternating, so that whatever else the
// machine does falls on both alike. Prints the median frames per second of
// each, their ratio, and the resolution the dynamic blocks drew at.
//
// Run it from the source tree under scripts/with-xvfb.sh:
//   scripts/with-xvfb.sh build/bench/velorin_dynamic_resolution_bench [--seconds S]
// S is the time of each setting (default 20), in four blocks each.
#include <SDL.h>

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
#include "engine/opengl/texture.h"
#include "engine/texture_interface.h"
#include "tests/client/test_server.h"

namespace {

// The earth, the moon, 180 food elements and 18 characters, all near the
// player: 200 spheres in view, as in the world-view benchmark.
constexpr int kElements = 182;
constexpr int kCharacters = 18;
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

// Plays seconds in a new client; dynamic chooses the game's dynamic
// resolution or the fixed full size.
Block Play(velorin::test::TestServer& server, bool dynamic, double seconds) {
    velorin::ClientOptions options;
    options.desktop_full_screen = false;
    options.size = {1280, 720};
    options.adjust_parameters = [dynamic](proto::ClientParameter& parameter) {
        if (!dynamic) parameter.mutable_dynamic_resolution()->set_target_frames_per_second(0.0);
    };
    velorin::VelorinApp app(options);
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
                velorin::bench::PlayingClient(server, kElements, kCharacters, kSpreadCosine)));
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
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--seconds" && i + 1 < argc) {
            seconds = std::max(1.0, std::atof(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: velorin_dynamic_resolution_bench [--seconds S]\n");
            return 2;
        }
    }
    velorin::test::TestServer server;
    std::vector<double> fixed;
    std::vector<double> dynamic;
    for (int block = 0; block < 2 * kBlocksEach; ++block) {
        const bool is_dynamic = block % 2 == 1;
        const Block played = Play(server, is_dynamic, seconds / kBlocksEach);
        std::vector<double>& into = is_dynamic ? dynamic : fixed;
        into.insert(into.end(), played.frames.begin(), played.frames.end());
        std::printf("block %d, %s: %zu frames, median %.1f frames/s, world drawn at %.0f %%\n",
                    block + 1, is_dynamic ? "dynamic" : "full size", played.frames.size(),
                    1.0 / Median(played.frames), 100.0 * played.last_scale);
    }
    const double fixed_fps = 1.0 / Median(fixed);
    const double dynamic_fps = 1.0 / Median(dynamic);
    std::printf("full size: %zu frames, median %.1f frames/s\n", fixed.size(), fixed_fps);
    std::printf("dynamic resolution: %zu frames, median %.1f frames/s\n", dynamic.size(),
                dynamic_fps);
    std::printf("dynamic over full size: %.1fx\n", dynamic_fps / fixed_fps);
    return 0;
}
