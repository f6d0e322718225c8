// CPU cost of the play state's per-frame pieces in a world of 1,000 elements and
// 100 characters: the control step of the own character (walking), the follow
// camera and the frame's sphere lists, alone and together. The whole play
// update (with the network client, the overlays and the uniforms) is measured
// once the play state exists.
#include <benchmark/benchmark.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "bench/play_world.h"
#include "client/network/world_simulator.h"
#include "client/play/control_step.h"
#include "client/play/follow_camera.h"
#include "client/play/input_acquisition.h"
#include "engine/logger.h"
#include "rules/vector_math.h"

namespace {

constexpr int kElements = 1000;
constexpr int kCharacters = 100;
constexpr double kFrameSeconds = 1.0 / 60.0;

// The play state's world, input and camera fields, with a clock that advances
// one frame per control step.
class PlayFrame {
  public:
    PlayFrame() : clock_([this] { return now_ += kFrameSeconds; }) {
        velorin::bench::FillWorld(world_, kElements, kCharacters, -1.0);
        input_.KeyPressed('w', 0.0);
        input_.MouseMoved({0.0f, 0.0f}, {40.0f, 150.0f}, 0.0);
        Camera(Own());  // a first frame: the forward is chosen
    }

    proto::Character Own() const { return world_.GetCharacter(velorin::bench::kPlayerName); }

    velorin::ControlResult Control(const proto::Character& own) {
        return velorin::ControlOwnCharacter(own, input_, move_direction_, world_, clock_,
                                            vessa::Logger::GetInstance());
    }

    velorin::CameraView Camera(const proto::Character& own) {
        return velorin::UpdateCamera(
            own, input_.GetMouse(), input_.GetWheel(),
            {yaw_degrees_, pitch_degrees_, distance_, forward_, move_direction_, last_wheel_});
    }

    velorin::Spheres Spheres(const proto::Character& own) const {
        return world_.BuildSpheres(velorin::Normalize(own.physic().position()), kFrameSeconds);
    }

  private:
    velorin::WorldSimulator world_;
    velorin::InputAcquisition input_;
    double now_ = 0.0;
    velorin::StepClock clock_;
    float yaw_degrees_ = 0.0f;
    float pitch_degrees_ = -20.0f;
    float distance_ = 5.0f;
    glm::vec3 forward_{0.0f};
    glm::vec3 move_direction_{0.0f};
    float last_wheel_ = 0.0f;
};

void BM_ControlStep(benchmark::State& state) {
    PlayFrame frame;
    for (auto _ : state) benchmark::DoNotOptimize(frame.Control(frame.Own()));
}
BENCHMARK(BM_ControlStep);

void BM_UpdateCamera(benchmark::State& state) {
    PlayFrame frame;
    const proto::Character own = frame.Own();
    for (auto _ : state) benchmark::DoNotOptimize(frame.Camera(own));
}
BENCHMARK(BM_UpdateCamera);

void BM_BuildSpheres(benchmark::State& state) {
    PlayFrame frame;
    const proto::Character own = frame.Own();
    std::size_t spheres = 0;
    for (auto _ : state) {
        spheres = frame.Spheres(own).positions.size();
        benchmark::DoNotOptimize(spheres);
    }
    state.counters["visible spheres"] = static_cast<double>(spheres);
}
BENCHMARK(BM_BuildSpheres);

// What one play frame asks of these pieces: read the own character, control it,
// place the camera and build the sphere lists.
void BM_ControlCameraSpheres(benchmark::State& state) {
    PlayFrame frame;
    for (auto _ : state) {
        const proto::Character own = frame.Own();
        benchmark::DoNotOptimize(frame.Control(own));
        benchmark::DoNotOptimize(frame.Camera(own));
        benchmark::DoNotOptimize(frame.Spheres(own));
    }
}
BENCHMARK(BM_ControlCameraSpheres);

}  // namespace

BENCHMARK_MAIN();
