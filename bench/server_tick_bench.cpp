// Cost of one server tick (the rules over the whole world, every element and
// character serialised once) for a world of 1,000 elements and 100 characters
// standing on the ground, of assembling one player's snapshot from it, and of
// taking one report.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/file.h"
#include "rules/vector_math.h"
#include "server/world/game_world.h"
#include "server/world/tick_snapshot.h"
#include "server/world/world_file.h"

namespace {

using velorin::server::GameWorld;
using velorin::server::WorldFile;

constexpr int kElementCount = 1000;
constexpr int kCharacterCount = 100;
constexpr double kTickSeconds = 1.0 / 30.0;

// The game's world file with its food scaled to 1,000 elements in all (ground
// included) and rules that keep every character alive and in the world.
WorldFile BenchWorld() {
    WorldFile file =
        velorin::server::LoadWorldFile(vessa::file::FindFile("asset/json/server_world.json"));
    const int ground = file.world().elements_size();
    auto* kinds = file.mutable_food()->mutable_kinds();
    kinds->DeleteSubrange(1, kinds->size() - 1);
    kinds->Mutable(0)->set_count(kElementCount - ground);
    auto* rules = file.mutable_world()->mutable_player_parameter();
    rules->set_living_cost(0);
    rules->set_disconnection_timeout(86400);
    file.mutable_rules()->set_max_characters(kCharacterCount);
    return file;
}

std::string Name(int i) {
    return "character_" + std::to_string(i);
}

// The world with its characters made and landed, their motion taken from reports.
std::unique_ptr<GameWorld> MakeWorld(double& now) {
    auto world = std::make_unique<GameWorld>(BenchWorld(), 42);
    now = 0.0;
    for (int i = 0; i < kCharacterCount; ++i) {
        proto::CreateCharacterRequest request;
        request.set_name(Name(i));
        world->CreateCharacter(request, "owner-" + std::to_string(i), now);
    }
    for (; now < 5.0; now += kTickSeconds) {
        world->Step(now);
    }
    for (int i = 0; i < kCharacterCount; ++i) {
        const auto character = world->FindCharacter(Name(i));
        proto::ReportInGameRequest report;
        report.set_name(Name(i));
        *report.mutable_physic() = character->physic();
        report.set_status_enum(proto::STATUS_ON_GROUND);
        world->Report(report, "owner-" + std::to_string(i), now);
    }
    return world;
}

void BM_Tick(benchmark::State& state) {
    double now = 0.0;
    const auto world = MakeWorld(now);
    std::size_t bytes = 0;
    for (auto _ : state) {
        now += kTickSeconds;
        world->Step(now);
        velorin::server::TickSnapshot tick(1, now, world->GetRules().max_speed());
        world->FillTick(tick);
        tick.Finish();
        bytes = tick.Assemble("nobody").Length();
    }
    state.counters["whole_world_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Tick)->Unit(benchmark::kMicrosecond);

// One player's share of a tick, as its stream assembles it before each write.
void BM_AssemblePlayerSnapshot(benchmark::State& state) {
    double now = 0.0;
    const auto world = MakeWorld(now);
    velorin::server::TickSnapshot tick(1, now, world->GetRules().max_speed());
    world->FillTick(tick);
    tick.Finish();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const grpc::ByteBuffer snapshot = tick.Assemble("owner-7");
        bytes = snapshot.Length();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["snapshot_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AssemblePlayerSnapshot)->Unit(benchmark::kMicrosecond);

void BM_Report(benchmark::State& state) {
    double now = 0.0;
    const auto world = MakeWorld(now);
    const auto character = world->FindCharacter(Name(7));
    proto::ReportInGameRequest report;
    report.set_name(Name(7));
    *report.mutable_physic() = character->physic();
    report.set_status_enum(proto::STATUS_ON_GROUND);
    // A hit on something out of reach: looked up and measured, never eaten.
    report.set_potential_hit(Name(8));
    for (auto _ : state) {
        now += 1e-3;
        benchmark::DoNotOptimize(world->Report(report, "owner-7", now));
    }
}
BENCHMARK(BM_Report)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
