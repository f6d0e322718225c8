// Cost of receiving one server snapshot (parsing it from the wire, then taking it
// into the client's world) next to parsing alone; of the same for a play
// stream's frame of the same world in which every character moved (parsing it,
// applying it and turning it back into the whole world); and of building the
// frame's sphere lists, for a world of 1,000 elements and 100 characters. The first two
// are read as a ratio, so by default every benchmark runs ten times in a shuffled,
// interleaved order and the medians are the figures (a machine busy with
// something else slows both alike); flags given on the command line win, e.g.
//   build/bench/velorin_network_bench --benchmark_filter=Snapshot
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>

#include "client/network/velorin_client.h"
#include "play_stream/frame_decoder.h"
#include "play_stream/frame_encoder.h"
#include "rules/vector_math.h"

namespace {

namespace play = velorin::play;

constexpr int kElementCount = 1000;
constexpr int kCharacterCount = 100;
constexpr char kOwnName[] = "character_0";

// Accepts every character; everything else answers UNIMPLEMENTED, so the client's
// update stream ends at once and only the snapshots fed by the benchmark arrive.
class CreateOnlyService final : public proto::VelorinService::Service {
    grpc::Status CreateCharacter(grpc::ServerContext*, const proto::CreateCharacterRequest*,
                                 proto::CreateCharacterResponse* response) override {
        response->set_return_enum(proto::RETURN_OK);
        return grpc::Status::OK;
    }
};

proto::Vector3 RandomDirection(std::mt19937& random) {
    std::normal_distribution<double> normal;
    const double x = normal(random);
    const double y = normal(random);
    const double z = normal(random);
    return velorin::Normalize(velorin::MakeVector3(x, y, z));
}

// A planet of radius 100 at the centre, small elements just above its surface and
// characters standing on it, all in reproducible random directions.
proto::UpdateResponse MakeSnapshot() {
    std::mt19937 random(20240601);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    proto::UpdateResponse snapshot;
    snapshot.set_time(1234.5);
    auto* earth = snapshot.add_elements();
    earth->set_name("earth");
    earth->set_type_enum(proto::TYPE_GROUND);
    earth->mutable_physic()->set_radius(100.0);
    earth->mutable_physic()->set_mass(1e15);
    for (int i = 1; i < kElementCount; ++i) {
        auto* element = snapshot.add_elements();
        element->set_name("element_" + std::to_string(i));
        element->set_type_enum(i % 3 == 0 ? proto::TYPE_UPGRADE : proto::TYPE_GREEN);
        *element->mutable_color() = velorin::MakeVector3(unit(random), unit(random), unit(random));
        element->mutable_physic()->set_radius(0.5 + 2.5 * unit(random));
        element->mutable_physic()->set_mass(1.0 + unit(random));
        *element->mutable_physic()->mutable_position() =
            RandomDirection(random) * (101.0 + 10.0 * unit(random));
    }
    for (int i = 0; i < kCharacterCount; ++i) {
        auto* character = snapshot.add_characters();
        character->set_name("character_" + std::to_string(i));
        *character->mutable_color() =
            velorin::MakeVector3(unit(random), unit(random), unit(random));
        character->set_status_enum(proto::STATUS_ON_GROUND);
        auto* physic = character->mutable_physic();
        physic->set_radius(1.0 + unit(random));
        physic->set_mass(5.0 + 10.0 * unit(random));
        const proto::Vector3 up = RandomDirection(random);
        *physic->mutable_position() = up * (100.0 + physic->radius());
        *physic->mutable_position_dt() = RandomDirection(random) * 2.0;
        *character->mutable_normal() = up;
        *character->mutable_g_force() = -up * 9.8;
    }
    return snapshot;
}

// A client whose own character exists and has been seen once, so every snapshot
// goes through the own-character merge.
class Fixture {
  public:
    Fixture() {
        grpc::ServerBuilder builder;
        int port = 0;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service_);
        server_ = builder.BuildAndStart();
        proto::ClientParameter parameter;
        parameter.set_is_ssl_enable(false);
        client_ = std::make_unique<velorin::VelorinClient>("127.0.0.1:" + std::to_string(port),
                                                           parameter);
        client_->CreateCharacter(kOwnName, velorin::MakeVector3(1, 0, 0));
        snapshot_ = MakeSnapshot();
        proto::UpdateResponse first = snapshot_;
        client_->IngestSnapshot(first);
    }
    ~Fixture() {
        client_.reset();
        server_->Shutdown();
    }

    velorin::VelorinClient& Client() { return *client_; }
    const proto::UpdateResponse& Snapshot() const { return snapshot_; }

  private:
    CreateOnlyService service_;
    std::unique_ptr<grpc::Server> server_;
    std::unique_ptr<velorin::VelorinClient> client_;
    proto::UpdateResponse snapshot_;
};

// The snapshot as the update stream receives it: serialized in a gRPC buffer.
grpc::ByteBuffer Serialize(const proto::UpdateResponse& snapshot) {
    grpc::ByteBuffer buffer;
    bool own_buffer = false;
    if (!grpc::SerializationTraits<proto::UpdateResponse>::Serialize(snapshot, &buffer, &own_buffer)
             .ok()) {
        throw std::runtime_error("could not serialize the snapshot");
    }
    return buffer;
}

// What the update stream's read does with a buffer: parse into the reused message.
void Parse(const grpc::ByteBuffer& wire, proto::UpdateResponse& response) {
    grpc::ByteBuffer buffer(wire);  // parsing consumes its buffer
    if (!grpc::SerializationTraits<proto::UpdateResponse>::Deserialize(&buffer, &response).ok()) {
        throw std::runtime_error("could not parse the snapshot");
    }
}

void BM_ParseSnapshot(benchmark::State& state) {
    const grpc::ByteBuffer wire = Serialize(MakeSnapshot());
    proto::UpdateResponse response;
    for (auto _ : state) {
        Parse(wire, response);
        benchmark::DoNotOptimize(response.elements_size());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(wire.Length()));
}
BENCHMARK(BM_ParseSnapshot)->Unit(benchmark::kMicrosecond);

// The whole receive path of the update task up to the report: parse, then ingest.
void BM_ReceiveSnapshot(benchmark::State& state) {
    Fixture fixture;
    const grpc::ByteBuffer wire = Serialize(fixture.Snapshot());
    proto::UpdateResponse response;
    for (auto _ : state) {
        Parse(wire, response);
        fixture.Client().IngestSnapshot(response);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(wire.Length()));
}
BENCHMARK(BM_ReceiveSnapshot)->Unit(benchmark::kMicrosecond);

// Frames of the benchmark's world, as the play stream sends them to the
// character's client: the first one, then one per tick in which every
// character walks on (at 8 units a second along its heading) and the elements
// rest.
class FrameSequence {
  public:
    static constexpr int kFrames = 3000;

    FrameSequence() {
        proto::UpdateResponse world = MakeSnapshot();
        play::FrameEncoder encoder;
        proto::PlayDown frame;
        for (int tick = 0; tick <= kFrames; ++tick) {
            std::vector<play::TickThing> things;
            std::uint64_t identity = 0;
            for (const auto& element : world.elements()) {
                things.push_back(play::ThingOfElement(element, ++identity));
            }
            for (const auto& character : world.characters()) {
                things.push_back(play::ThingOfCharacter(character, ++identity));
            }
            std::vector<play::Seen> seen;
            for (std::size_t i = 0; i < things.size(); ++i) {
                const bool own = i == static_cast<std::size_t>(world.elements().size());
                seen.push_back({&things[i], own ? play::Sight::kOwn : play::Sight::kInView});
            }
            encoder.Encode(world.time(), 1, seen, nullptr, frame);
            frames_.push_back(Serialize(frame));
            world.set_time(world.time() + 1.0 / 30);
            for (auto& character : *world.mutable_characters()) {
                proto::Physic& physic = *character.mutable_physic();
                *physic.mutable_position() =
                    physic.position() + velorin::Normalize(physic.position_dt()) * (8.0 / 30);
            }
        }
    }
    // The frame after the first, from 1.
    const grpc::ByteBuffer& Frame(int index) const {
        return frames_[static_cast<std::size_t>(index)];
    }
    static grpc::ByteBuffer Serialize(const proto::PlayDown& frame) {
        grpc::ByteBuffer buffer;
        bool own_buffer = false;
        grpc::SerializationTraits<proto::PlayDown>::Serialize(frame, &buffer, &own_buffer);
        return buffer;
    }

  private:
    std::vector<grpc::ByteBuffer> frames_;
};

const FrameSequence& Frames() {
    static const FrameSequence frames;
    return frames;
}

// A client's decoder that has had the first frame, and the frames after it.
class FrameReader {
  public:
    FrameReader() { Restart(); }
    void Restart() {
        decoder_ = play::FrameDecoder();
        Apply(Frames().Frame(0));
        next_ = 1;
    }
    // Parses the next frame, applies it and fills world; starts again (outside
    // the timing) at the end of the sequence.
    void Next(benchmark::State& state, proto::UpdateResponse& world) {
        if (next_ > FrameSequence::kFrames) {
            state.PauseTiming();
            Restart();
            state.ResumeTiming();
        }
        Apply(Frames().Frame(next_++));
        decoder_.Fill(world);
    }

  private:
    void Apply(const grpc::ByteBuffer& wire) {
        grpc::ByteBuffer buffer(wire);
        if (!grpc::SerializationTraits<proto::PlayDown>::Deserialize(&buffer, &frame_).ok() ||
            decoder_.Apply(frame_)) {
            throw std::runtime_error("could not apply a frame");
        }
    }

    play::FrameDecoder decoder_;
    proto::PlayDown frame_;
    int next_ = 1;
};

// What the play stream's read does with a frame: parse, apply, and fill the
// reused message with the whole world.
void BM_ParseFrameIntoTheWorld(benchmark::State& state) {
    FrameReader reader;
    proto::UpdateResponse world;
    for (auto _ : state) {
        reader.Next(state, world);
        benchmark::DoNotOptimize(world.elements_size());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frame_bytes"] = static_cast<double>(Frames().Frame(1).Length());
}
BENCHMARK(BM_ParseFrameIntoTheWorld)->Unit(benchmark::kMicrosecond);

// The whole receive path of the play stream up to the report: the frame into
// the whole world, then ingested as a snapshot is.
void BM_ReceiveFrame(benchmark::State& state) {
    Fixture fixture;
    FrameReader reader;
    proto::UpdateResponse world;
    for (auto _ : state) {
        reader.Next(state, world);
        fixture.Client().IngestSnapshot(world);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveFrame)->Unit(benchmark::kMicrosecond);

void BM_BuildSpheres(benchmark::State& state) {
    Fixture fixture;
    auto& world = fixture.Client().GetWorld();
    const proto::Vector3 view =
        velorin::Normalize(world.GetCharacter(kOwnName).physic().position());
    std::size_t visible = 0;
    for (auto _ : state) {
        const velorin::Spheres spheres = world.BuildSpheres(view, 0.016);
        visible = spheres.positions.size();
        benchmark::DoNotOptimize(spheres.positions.data());
    }
    state.counters["visible_spheres"] = static_cast<double>(visible);
}
BENCHMARK(BM_BuildSpheres)->Unit(benchmark::kMicrosecond);

}  // namespace

// Google Benchmark's own main, with interleaved repetitions unless the command
// line says otherwise.
int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    const auto given = [&](const std::string& flag) {
        return std::any_of(arguments.begin(), arguments.end(),
                           [&](const char* a) { return std::string(a).starts_with(flag); });
    };
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[] = "--benchmark_repetitions=10";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!given("--benchmark_enable_random_interleaving")) arguments.push_back(interleave);
    if (!given("--benchmark_repetitions")) arguments.push_back(repetitions);
    if (!given("--benchmark_report_aggregates_only")) arguments.push_back(aggregates);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
