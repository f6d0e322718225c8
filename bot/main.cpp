// velorin-bot: headless players for a Velorin game server.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <google/protobuf/util/json_util.h>

#include "bot/bot.h"
#include "bot/bot_options.h"

namespace {

using velorin::bot::Bot;

// Frames per second of the bots' play.
constexpr double kFrameRate = 30.0;

// The signal handler does nothing but set this flag, since little else is allowed inside one; the
// frame loop polls it.
std::atomic<bool> g_stop{false};

void RequestStop(int /*signal*/) {
    g_stop = true;
}

// The handlers stay installed after the first signal, so a second one merely sets the flag again.
void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Writes each snapshot as a line of protobuf JSON.
std::function<void(const proto::UpdateResponse&)> Recorder(const std::string& path) {
    // Shared because std::function needs a target that can be copied, which a stream cannot be.
    // The file closes when the last copy of the function goes.
    auto file = std::make_shared<std::ofstream>(path, std::ios::trunc);
    if (!*file) {
        throw std::runtime_error("cannot write " + path);
    }
    return [file](const proto::UpdateResponse& snapshot) {
        std::string line;
        (void)google::protobuf::util::MessageToJsonString(snapshot, &line);
        *file << line << '\n';
        // Flushed after each line, so that a process that is killed still leaves the snapshots
        // written so far.
        file->flush();
    };
}

int Play(const velorin::bot::BotOptions& options) {
    std::random_device seed;
    std::vector<std::unique_ptr<Bot>> bots;
    for (const auto& name : velorin::bot::BotNames(options)) {
        // random_device yields 32 bits at a time, so two draws fill the 64-bit seed. The command
        // line's insecure flag is the inverse of the bot's ssl argument.
        bots.push_back(std::make_unique<Bot>(options.server, !options.insecure, name,
                                             (static_cast<std::uint64_t>(seed()) << 32) | seed()));
        if (options.velorin_service_only) {
            bots.back()->UseVelorinServiceOnly();
        }
        if (!options.record.empty()) {
            bots.back()->SetSnapshotObserver(Recorder(options.record));
        }
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto frame = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / kFrameRate));
    auto next = start;
    while (!g_stop) {
        // The bots' clock counts from the start of play. It begins at or just above 0, so their
        // initial wait time of 0.0 does not hold back the first frame.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (options.seconds > 0 && elapsed >= options.seconds) {
            break;
        }
        // The bots share this one thread, so a slow server call by one delays all those after it
        // in the frame.
        for (auto& bot : bots) {
            bot->Step(elapsed);
        }
        // Keeps an even pace without catching up in a burst. Frames are about 33 ms apart; if one
        // ends 100 ms after it was due, the next starts at once and later ones are timed from
        // there.
        next = std::max(next + frame, Clock::now());
        std::this_thread::sleep_until(next);
    }
    for (const auto& bot : bots) {
        const auto& s = bot->Statistics();
        fmt::print("velorin-bot: {}: {} lives, {} deaths, {} victories, heaviest {:.1f}\n",
                   bot->Name(), s.lives, s.deaths, s.victories, s.heaviest);
    }
    return 0;
}

}  // namespace

// The exit status is 2 for a bad command line, 1 for a failure during play, and 0 for help or a
// normal end, including a stop by signal.
int main(int argc, char** argv) {
    velorin::bot::BotOptions options;
    try {
        options = velorin::bot::ParseBotOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "velorin-bot: " << error.what() << "\n" << velorin::bot::BotUsage();
        return 2;
    }
    if (options.help) {
        std::cout << velorin::bot::BotUsage();
        return 0;
    }
    // Done before any bot connects, so that a signal ends the loop in Play and the statistics are
    // still printed.
    InstallStopHandlers();
    try {
        return Play(options);
    } catch (const std::exception& error) {
        std::cerr << "velorin-bot: " << error.what() << "\n";
        return 1;
    }
}
