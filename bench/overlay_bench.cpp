// CPU time of one overlay frame: the DrawCallback of the game's head-up display
// (asset/json/client_parameter.json) with 100 characters in the world, all
// within sight of the player, so that the nearby list is full, and of the
// title page for comparison. Each iteration is a whole GUI frame of a hidden
// 1280x720 window; only the overlay's DrawCallback is timed, in CPU time of
// the drawing thread.
//
// Run from the source tree under scripts/with-xvfb.sh:
//   build/bench/velorin_overlay_bench
#include <time.h>

#include <memory>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "bench/play_world.h"
#include "client/network/world_simulator.h"
#include "client/overlay/overlay_play.h"
#include "client/overlay/overlay_title.h"
#include "engine/file.h"
#include "engine/opengl/gui/gui_window_interface.h"
#include "tests/support/hidden_gui_window.h"

namespace {

constexpr glm::uvec2 kScreen = {1280, 720};
constexpr int kElements = 100;
constexpr int kCharacters = 100;
// Every character within the head-up display's sight of the player.
constexpr double kSpreadCosine = 0.8;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Draws the overlay it wraps and keeps the CPU time that took.
class TimedOverlay : public vessa::gui::GuiWindowInterface {
  public:
    explicit TimedOverlay(std::unique_ptr<vessa::gui::GuiWindowInterface> overlay)
        : overlay_(std::move(overlay)) {}

    std::string GetName() const override { return overlay_->GetName(); }
    void SetName(const std::string& name) override { overlay_->SetName(name); }
    bool DrawCallback() override {
        const double start = ThreadCpuSeconds();
        const bool result = overlay_->DrawCallback();
        seconds_ = ThreadCpuSeconds() - start;
        return result;
    }
    bool End() override { return overlay_->End(); }

    double Seconds() const { return seconds_; }

  private:
    std::unique_ptr<vessa::gui::GuiWindowInterface> overlay_;
    double seconds_ = 0.0;
};

proto::ClientParameter GameParameter() {
    return vessa::file::LoadProtoFromJsonFile<proto::ClientParameter>(
        vessa::file::FindFile("asset/json/client_parameter.json"));
}

// Frames of the overlay on a hidden window, each iteration timed by the
// overlay's DrawCallback alone.
void RunFrames(benchmark::State& state, velorin::test::HiddenGuiWindow& window,
               std::unique_ptr<vessa::gui::GuiWindowInterface> overlay) {
    auto timed = std::make_unique<TimedOverlay>(std::move(overlay));
    TimedOverlay& timer = *timed;
    window.ShowTextures({{"background", kScreen, {0.2f, 0.3f, 0.45f, 1.0f}}}, "background");
    window.Gui().SetVisible(false);
    window.Gui().AddOverlayWindow({0.0f, 0.0f}, glm::vec2(kScreen), std::move(timed));
    window.Frame();  // fonts and textures settle
    for (auto _ : state) {
        window.Frame();
        state.SetIterationTime(timer.Seconds());
    }
}

void BM_PlayOverlayDrawCallback(benchmark::State& state) {
    velorin::WorldSimulator world;
    velorin::bench::FillWorld(world, kElements, kCharacters, kSpreadCosine);
    velorin::test::HiddenGuiWindow window(kScreen);
    const proto::ClientParameter parameter = GameParameter();
    auto play = std::make_unique<velorin::overlay::OverlayPlay>("overlay_play", parameter,
                                                                parameter.overlay_play());
    play->SetCharacterName(velorin::bench::kPlayerName);
    play->SetCharacters(world.GetCharacters());
    RunFrames(state, window, std::move(play));
}
BENCHMARK(BM_PlayOverlayDrawCallback)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

void BM_TitleOverlayDrawCallback(benchmark::State& state) {
    velorin::test::HiddenGuiWindow window(kScreen);
    const proto::ClientParameter parameter = GameParameter();
    RunFrames(state, window,
              std::make_unique<velorin::overlay::OverlayTitle>("overlay_title", parameter,
                                                               parameter.overlay_title()));
}
BENCHMARK(BM_TitleOverlayDrawCallback)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
