// CPU cost of one play frame's update (the play state's Update: sounds,
// statistics, the control step, the local world's tick, the hit, the head-up
// display's data, the sphere lists and the world program's uniforms) in a world
// of 1,000 elements and 100 characters, inside the whole client: the window,
// the level and the GUI plugin, connected to an in-process server that sends
// nothing, so the world stays as made here. Drawing is not included.
//
// Run it from the source tree under scripts/with-xvfb.sh.
#include <memory>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "bench/playing_client.h"
#include "client/state/state_play.h"
#include "client/velorin_app.h"
#include "tests/client/test_server.h"

namespace {

constexpr int kElements = 1000;
constexpr int kCharacters = 100;

velorin::VelorinApp* app = nullptr;

void BM_PlayUpdate(benchmark::State& state) {
    velorin::state::StateMachine& machine = app->GetStateMachine();
    for (auto _ : state) machine.Update();
}
BENCHMARK(BM_PlayUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velorin::test::TestServer server;
    velorin::ClientOptions options;
    options.desktop_full_screen = false;
    velorin::VelorinApp client_app(options);
    app = &client_app;
    bool done = false;
    // The level is built when the window's loop starts: the measurement runs
    // inside its first frame.
    client_app.Run([&] {
        if (done) return;
        done = true;
        client_app.GetStateMachine().ChangeState(std::make_unique<velorin::state::StatePlay>(
            client_app.GetApplication(), client_app.GetAudio(),
            velorin::bench::PlayingClient(server, kElements, kCharacters, -1.0)));
        benchmark::RunSpecifiedBenchmarks();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    benchmark::Shutdown();
    return 0;
}
