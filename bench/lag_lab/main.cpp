// Honest players far from the server: bots play on the game's world through
// the lag proxy at several round trips, half of them on proto.VelorinService's
// calls and half on the play stream, while a characterless watcher on the
// server itself counts the snapshots that showed each bot's character refused
// (STATUS_LOADING once it had played: its player is pulled back). Per round
// trip and protocol it prints that share, the corrections the bots' clients
// took (how many a minute, how far from where they had predicted), and how far
// the other players, as each bot draws them, stray from where the server has
// them at that moment.
//
//   build/bench/velorin_lag_lab [--seconds S] [--bots N] [--world FILE]
//                               [--link ROUND_TRIP:JITTER | --link direct]...
//
// Run it from the source tree (the world defaults to the game's). The server
// runs in this process, with every bot and the watcher, on loopback.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "bench/lag_lab/watcher.h"
#include "bot/bot.h"
#include "client/network/clock.h"
#include "engine/file.h"
#include "rules/vector_math.h"
#include "server/command_line.h"
#include "server/game_server.h"
#include "server/metrics/label_names.h"
#include "server/world/world_file.h"
#include "tools/lag_proxy/lag_proxy.h"

namespace {

using velorin::bot::Bot;
using Clock = std::chrono::steady_clock;

// A round trip split evenly between the two ways, with jitter on each.
struct Link {
    double round_trip_ms = 0.0;
    double jitter_ms = 0.0;
    bool direct = false;
};

struct Options {
    double seconds = 20.0;
    int bots = 3;
    std::string world = "asset/json/server_world.json";
    std::vector<Link> links = {{0, 0, true}, {120, 15}, {200, 25}, {300, 10}, {300, 0}, {300, 25}};
};

constexpr double kFrameRate = 30.0;
constexpr double kSampleEvery = 0.1;
// The play state draws characters within this cosine of its own direction.
constexpr double kVisibleCosine = 0.8;

// A bot steps on a thread of its own, as each player's client runs on a
// machine of its own: one bot's blocking ping or creation (a round trip or
// two) must not hold the others' frames, which would leave their characters
// hanging in the air.
struct Player {
    std::unique_ptr<Bot> bot;
    bool play_stream = false;
    // Held while the bot steps and while others look into its client.
    std::unique_ptr<std::mutex> mutex = std::make_unique<std::mutex>();
};

// What one protocol's bots saw on one link.
struct Figures {
    velorin::lag_lab::RefusedShare refused;
    std::uint64_t corrections = 0;
    double correction_total = 0.0;
    double correction_largest = 0.0;
    std::vector<double> strays;
    int lives = 0;
};

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[at];
}

double Mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (const double v : values) {
        sum += v;
    }
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

// How far each other player, as this bot draws it now, is from the server's copy.
void SampleStrays(velorin::server::GameServer& server, Player& viewer,
                  const std::vector<Player>& players, Figures& figures) {
    velorin::VelorinClient* client = viewer.bot->Client();
    if (client == nullptr || !viewer.bot->IsPlaying()) {
        return;
    }
    velorin::WorldSimulator& world = client->GetWorld();
    const double dt = velorin::SystemClockSeconds() - world.GetUpdateTime();
    const proto::Vector3 view =
        velorin::Normalize(world.GetCharacter(viewer.bot->Name()).physic().position());
    for (const Player& other : players) {
        const std::string& name = other.bot->Name();
        const proto::Character seen = world.GetCharacter(name);
        // Only those in view, as the play state draws them: a leader out of
        // view comes with its place only now and then.
        if (&other == &viewer || seen.name() != name ||
            velorin::Dot(velorin::Normalize(seen.physic().position()), view) <= kVisibleCosine) {
            continue;
        }
        const auto truth =
            server.WithWorld([&](velorin::server::GameWorld& w) { return w.FindCharacter(name); });
        if (!truth || truth->status_enum() == proto::STATUS_DEAD ||
            truth->status_enum() == proto::STATUS_LOADING) {
            continue;
        }
        figures.strays.push_back(
            velorin::Length(world.DrawnPosition(name, dt) - truth->physic().position()));
    }
}

std::array<Figures, 2> PlayOn(velorin::server::GameServer& server,
                              velorin::lag_lab::Watcher& watcher, const Link& link, int serial,
                              const Options& options) {
    std::unique_ptr<velorin::tools::LagProxy> proxy;
    std::string address = fmt::format("127.0.0.1:{}", server.Port());
    if (!link.direct) {
        velorin::tools::LagSettings settings;
        settings.target = address;
        settings.up = {link.round_trip_ms / 2, link.jitter_ms};
        settings.down = {link.round_trip_ms / 2, link.jitter_ms};
        settings.seed = static_cast<std::uint64_t>(serial) + 1;
        proxy = std::make_unique<velorin::tools::LagProxy>(settings);
        address = proxy->ListeningAddress();
    }
    std::vector<Player> players;
    for (int i = 0; i < 2 * options.bots; ++i) {
        const bool play_stream = i % 2 == 1;
        auto bot = std::make_unique<Bot>(address, false,
                                         fmt::format("{}{}x{}", play_stream ? "p" : "s", serial, i),
                                         static_cast<std::uint64_t>(serial * 100 + i));
        if (!play_stream) {
            bot->UseVelorinServiceOnly();
        }
        players.push_back({std::move(bot), play_stream});
    }
    std::array<Figures, 2> figures;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(options.seconds));
    std::vector<std::thread> steppers;
    for (Player& player : players) {
        steppers.emplace_back([&player, start, end] {
            const auto frame = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / kFrameRate));
            for (auto next = start; Clock::now() < end;) {
                {
                    std::lock_guard<std::mutex> lock(*player.mutex);
                    player.bot->Step(std::chrono::duration<double>(Clock::now() - start).count());
                }
                next = std::max(next + frame, Clock::now());
                std::this_thread::sleep_until(next);
            }
        });
    }
    for (auto next = start + std::chrono::seconds(2); next < end;) {
        std::this_thread::sleep_until(next);
        for (Player& player : players) {
            std::lock_guard<std::mutex> lock(*player.mutex);
            SampleStrays(server, player, players, figures[player.play_stream ? 1 : 0]);
        }
        next += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(kSampleEvery));
    }
    for (std::thread& stepper : steppers) {
        stepper.join();
    }
    for (Player& player : players) {
        Figures& f = figures[player.play_stream ? 1 : 0];
        f.lives += player.bot->Statistics().lives;
        const auto share = watcher.Of(player.bot->Name());
        f.refused.snapshots += share.snapshots;
        f.refused.refused += share.refused;
        if (velorin::VelorinClient* client = player.bot->Client()) {
            const auto corrections = client->GetCorrections();
            f.corrections += corrections.count;
            f.correction_total += corrections.total_distance;
            f.correction_largest = std::max(f.correction_largest, corrections.largest_distance);
        }
    }
    return figures;
}

std::string RoundTripName(const Link& link) {
    return link.direct ? "direct" : fmt::format("{:g} ms", link.round_trip_ms);
}

std::string JitterName(const Link& link) {
    return link.direct ? "—" : fmt::format("±{:g} ms", link.jitter_ms);
}

std::string LinkName(const Link& link) {
    return link.direct ? "direct" : RoundTripName(link) + " " + JitterName(link);
}

// The server's own counts of refused reports by cause, and of reports in flight.
struct ServerFigures {
    std::array<std::uint64_t, velorin::server::kReportRefusals> refused{};
    std::uint64_t in_flight = 0;
};

ServerFigures ServerFiguresOf(velorin::server::GameServer& server) {
    const velorin::server::WorldCounts& counts = *server.Counts().world;
    ServerFigures figures;
    for (std::size_t i = 0; i < figures.refused.size(); ++i) {
        figures.refused[i] = counts.refused_reports[i].Get();
    }
    figures.in_flight = counts.in_flight_reports.Get();
    return figures;
}

std::string Difference(const ServerFigures& before, const ServerFigures& after) {
    std::string text;
    for (std::size_t i = 0; i < after.refused.size(); ++i) {
        text += fmt::format("{} {}, ",
                            velorin::server::NameOf(static_cast<velorin::server::ReportRefusal>(i)),
                            after.refused[i] - before.refused[i]);
    }
    return text + fmt::format("in flight {}", after.in_flight - before.in_flight);
}

Options Parse(int argc, char** argv) {
    Options options;
    bool given_links = false;
    velorin::server::CommandLine line(argc, argv);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--seconds" || option == "--bots") {
            const auto value = velorin::server::ParseNumber(line.Value());
            if (!value || *value <= 0) {
                throw std::invalid_argument(option + " must be a number above 0");
            }
            if (option == "--seconds") {
                options.seconds = *value;
            } else {
                options.bots = static_cast<int>(*value);
            }
        } else if (option == "--link") {
            // ROUND_TRIP:JITTER in milliseconds, or "direct"; the first replaces
            // the default links.
            const std::string& value = line.Value();
            if (!given_links) {
                options.links.clear();
                given_links = true;
            }
            const auto colon = value.find(':');
            const auto round_trip = velorin::server::ParseNumber(value.substr(0, colon));
            const auto jitter = colon == std::string::npos
                                    ? std::optional<double>(0.0)
                                    : velorin::server::ParseNumber(value.substr(colon + 1));
            if (value == "direct") {
                options.links.push_back({0, 0, true});
            } else if (!round_trip || !jitter || *round_trip < 0 || *jitter < 0) {
                throw std::invalid_argument(
                    "--link must be ROUND_TRIP:JITTER in milliseconds, or direct");
            } else {
                options.links.push_back({*round_trip, *jitter});
            }
        } else if (option == "--world") {
            options.world = line.Value();
        } else {
            line.Unknown();
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = Parse(argc, argv);
        velorin::server::GameServerOptions server_options;
        server_options.address = "127.0.0.1:0";
        auto logger = std::make_shared<spdlog::logger>(
            "lag-lab", std::make_shared<spdlog::sinks::null_sink_mt>());
        velorin::server::GameServer server(
            velorin::server::LoadWorldFile(vessa::file::FindFile(options.world)), server_options,
            logger);
        velorin::lag_lab::Watcher watcher(fmt::format("127.0.0.1:{}", server.Port()));
        fmt::print(
            "{} honest bots a protocol, {:g} s a link; strays: the others as drawn against "
            "the server's copy\n\n",
            options.bots, options.seconds);
        fmt::print(
            "| round trip | jitter each way | protocol | lives | snapshots refused | corrections a "
            "minute | correction mean / largest | others in view: stray mean / 95th (samples) |\n"
            "|---|---|---|---|---|---|---|---|\n");
        int serial = 0;
        std::vector<std::string> refusals;
        for (const Link& link : options.links) {
            const ServerFigures before = ServerFiguresOf(server);
            const auto both = PlayOn(server, watcher, link, ++serial, options);
            refusals.push_back(
                fmt::format("{}: {}", LinkName(link), Difference(before, ServerFiguresOf(server))));
            for (int protocol = 0; protocol < 2; ++protocol) {
                const auto& f = both[static_cast<std::size_t>(protocol)];
                const double share = f.refused.snapshots == 0
                                         ? 0.0
                                         : 100.0 * static_cast<double>(f.refused.refused) /
                                               static_cast<double>(f.refused.snapshots);
                fmt::print(
                    "| {} | {} | {} | {} | {:.1f} % ({} of {}) | {:.1f} | {:.2f} / {:.2f} | "
                    "{:.2f} / {:.2f} ({}) |\n",
                    RoundTripName(link), JitterName(link),
                    protocol == 1 ? "play stream" : "VelorinService", f.lives, share,
                    f.refused.refused, f.refused.snapshots,
                    static_cast<double>(f.corrections) * 60.0 / (options.seconds * options.bots),
                    f.corrections == 0 ? 0.0
                                       : f.correction_total / static_cast<double>(f.corrections),
                    f.correction_largest, Mean(f.strays), Percentile(f.strays, 0.95),
                    f.strays.size());
                std::fflush(stdout);
            }
        }
        fmt::print("\nThe server's refusals by cause, and the reports it took for in flight:\n");
        for (const std::string& line : refusals) {
            fmt::print("  {}\n", line);
        }
        return 0;
    } catch (const std::exception& error) {
        fmt::print(stderr, "velorin_lag_lab: {}\n", error.what());
        return 2;
    }
}
