// Cheats: reports of motion the game does not allow.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "bench/server_attacks/attack.h"
#include "bench/server_attacks/attacks.h"
#include "engine/file.h"
#include "rules/vector_math.h"
#include "server/world/food_reach.h"
#include "server/world/game_world.h"
#include "server/world/world_file.h"
#include "tests/server/hostile_client.h"
#include "tests/server/server_test_util.h"

namespace velorin::attacks {

void Speed(const Options& options) {
    int reports = 0;
    {
        Attack attack(options);
        const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
        Runner cheat(port, "cheat", options.protocol);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double speed = Run(cheat, 1.9, std::chrono::microseconds(0), 2.0, reports);
        fmt::print(
            "speed ({}): 1.9-unit steps as fast as it could ({} reports in 2 s): {:.0f} units/s\n",
            options.protocol, reports, speed);
    }
    {
        // A server of its own: the flood above may have cut this address off.
        Attack attack(options);
        const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
        Runner paced(port, "paced", options.protocol);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double speed = Run(paced, 3.0, std::chrono::microseconds(33333), 3.0, reports);
        fmt::print(
            "speed ({}): 3-unit steps 30 times a second (90 units/s asked): {:.0f} units/s\n",
            options.protocol, speed);
    }
}

}  // namespace velorin::attacks

namespace velorin::attacks {

using server::FoodKind;

namespace {

// Waits until the server has dropped the runner's character onto the ground,
// then reports it there at rest, so that it stands on the ground.
proto::Vector3 Land(Runner& runner) {
    runner.WaitForServerCopy();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const proto::Vector3 ground = runner.WaitForServerCopy().physic().position();
    runner.Send(test::MakeReport(runner.Name(), ground));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ground;
}

// Along the ground from start, a great circle's tangent at position.
proto::Vector3 Forward(const proto::Vector3& axis, const proto::Vector3& position) {
    return Normalize(Cross(axis, position));
}

double GroundDistance(const proto::Vector3& from, const proto::Vector3& to) {
    const double angle = std::acos(std::clamp(Dot(Normalize(from), Normalize(to)), -1.0, 1.0));
    return angle * Length(from);
}

// Plays reports 30 times a second for seconds: make(i, position) gives the
// i-th report from where the runner stands (the server's copy after a
// refusal). Returns the server's copy's speed along the ground.
double Play(Runner& runner, double seconds,
            const std::function<proto::ReportInGameRequest(int, proto::Vector3&)>& make) {
    const proto::Vector3 start = runner.WaitForServerCopy().physic().position();
    proto::Vector3 position = start;
    const auto begin = Clock::now();
    auto next = begin;
    for (int i = 0; Clock::now() - begin < std::chrono::duration<double>(seconds); ++i) {
        const auto copy = runner.ServerCopy();
        if (copy && copy->status_enum() == proto::STATUS_LOADING) {
            position = copy->physic().position();
        }
        runner.Send(make(i, position));
        next += std::chrono::microseconds(33333);
        std::this_thread::sleep_until(next);
    }
    const double elapsed = Seconds(Clock::now() - begin);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return GroundDistance(start, runner.WaitForServerCopy().physic().position()) / elapsed;
}

}  // namespace

void Refusal(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
    Runner cheat(port, "cheat", options.protocol);
    const proto::Vector3 ground = Land(cheat);
    const proto::Vector3 axis = Normalize(Cross(ground, MakeVector3(0, 0, 1)));
    const double speed = Play(cheat, options.seconds, [&](int i, proto::Vector3& position) {
        const proto::Vector3 forward = Forward(axis, position);
        if (i % 3 == 2) {
            // Refused, and the server glides the character at the last velocity.
            return test::MakeReport(cheat.Name(), position, forward * 1e6);
        }
        position = Normalize(position + forward * 0.7) * Length(ground);
        return test::MakeReport(cheat.Name(), position, forward * 8);
    });
    fmt::print(
        "refusal ({}): two reports 21 units/s apart (claiming a walk) and a refused one, over "
        "and over, for {:.0f} s: "
        "{:.1f} units/s\n",
        options.protocol, options.seconds, speed);
}

void States(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
    Runner cheat(port, "cheat", options.protocol);
    const proto::Vector3 ground = Land(cheat);
    const proto::Vector3 axis = Normalize(Cross(ground, MakeVector3(0, 0, 1)));
    const double walk = Play(cheat, std::min(options.seconds, 10.0), [&](int i, proto::Vector3& p) {
        const proto::Vector3 forward = Forward(axis, p);
        p = Normalize(p + forward * 0.7) * Length(ground);
        return test::MakeReport(cheat.Name(), p, forward * (i % 2 == 0 ? 21 : 8));
    });
    fmt::print(
        "states ({}): walking 21 units/s without a boost (walk 8, boost 14), claiming "
        "21 and 8 in turn: {:.1f} units/s\n",
        options.protocol, walk);
    // Up to 48.7 above the ground, then hold there.
    const proto::Vector3 below = cheat.WaitForServerCopy().physic().position();
    double highest = 0.0;
    const auto begin = Clock::now();
    for (int i = 0; Clock::now() - begin < std::chrono::seconds(6); ++i) {
        const double height = std::min(48.7, 0.5 * (i + 1));
        cheat.Send(test::MakeReport(cheat.Name(), below + Normalize(below) * height));
        if (const auto copy = cheat.ServerCopy()) {
            highest = std::max(highest, Length(copy->physic().position()) - Length(below));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    fmt::print(
        "states ({}): asked to hover 48.7 above the ground for 6 s: the server's copy rose "
        "at most {:.1f} above where it stood\n",
        options.protocol, highest);
}

void SelfEat(const Options& options) {
    Attack attack(options);
    const int port = attack.StartServer("", attack.Work().Path() / "server.txt");
    Runner glutton(port, "glutton", options.protocol);
    // A second character over the glutton's own connection (or stream).
    if (const grpc::Status made = glutton.CreateAnother("snack"); !made.ok()) {
        fmt::print("selfeat: no second character: {}\n", made.error_message());
        return;
    }
    Land(glutton);
    const double before = glutton.WaitForServerCopy().physic().mass();
    for (int i = 0; i < 60; ++i) {
        if (const auto prey = glutton.Seen("snack")) {
            glutton.Send(test::MakeReport("glutton", prey->physic().position(), {}, "snack"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto prey = glutton.Seen("snack");
    fmt::print(
        "selfeat ({}): a character bit its connection's other character 60 times: mass "
        "{:.2f} -> {:.2f}, the other {}\n",
        options.protocol, before, glutton.WaitForServerCopy().physic().mass(),
        !prey                                       ? "gone"
        : prey->status_enum() == proto::STATUS_DEAD ? "dead"
                                                    : "alive");
}

void Names(const Options& options) {
    Attack attack(options);
    const std::filesystem::path output = attack.Work().Path() / "server.txt";
    const int port = attack.StartServer("", output);
    auto stub = NewStub(port);
    const std::vector<std::pair<std::string, std::string>> names = {{"right-to-left override",
                                                                     "abc\xe2\x80\xae"
                                                                     "fed"},
                                                                    {"zero-width twin",
                                                                     "play\xe2\x80\x8b"
                                                                     "er"},
                                                                    {"C1 control",
                                                                     "evil\xc2\x9b"
                                                                     "2J"}};
    int taken = 0;
    for (const auto& [kind, name] : names) {
        grpc::ClientContext context;
        proto::CreateCharacterResponse response;
        const grpc::Status status =
            stub->CreateCharacter(&context, test::MakeCreateRequest(name), &response);
        taken += status.ok();
        fmt::print("names: {}: {}\n", kind, status.ok() ? "taken" : status.error_message());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string log = attack.Server().Output();
    const bool raw =
        log.find("\xe2\x80\xae") != std::string::npos || log.find("\xc2\x9b") != std::string::npos;
    fmt::print("names: {} of {} taken; raw control or direction characters in the log: {}\n", taken,
               names.size(), raw ? "yes" : "no");
}

void Food(const Options& options) {
    const server::WorldFile file = server::LoadWorldFile(vessa::file::FindFile(options.world));
    const std::vector<proto::Element> ground(file.world().elements().begin(),
                                             file.world().elements().end());
    const double radius =
        file.rules().radius_scale() * std::cbrt(file.world().player_parameter().start_mass());
    std::uint64_t placed = 0;
    std::uint64_t unreachable = 0;
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
        server::GameWorld world(file, seed);
        for (const FoodKind& kind : file.food().kinds()) {
            for (int i = 0; i < kind.count(); ++i) {
                const auto element = world.FindElement(fmt::format("{}-{}", kind.name(), i));
                if (!element) continue;
                ++placed;
                unreachable += !server::CanTouchFood(element->physic(), ground, radius,
                                                     file.rules().contact_tolerance());
            }
        }
    }
    fmt::print(
        "food: {} of {} food elements placed in 100 worlds out of a standing character's "
        "reach (in a hill or a crevice)\n",
        unreachable, placed);
}

}  // namespace velorin::attacks
