#pragma once

#include <string>
#include <vector>

namespace velorin::bot {

// The velorin-bot command line.
struct BotOptions {
    std::string server;
    bool insecure = false;
    std::string name = "bot";
    int count = 1;
    // 0: until stopped.
    double seconds = 0.0;
    // Play over VelorinService alone, never the play stream.
    bool velorin_service_only = false;
    // Where the bot writes the world its client holds after each frame (one
    // bot only); empty: nowhere.
    std::string record;
    bool help = false;
};

inline constexpr int kMaxBots = 1000;

// Throws std::invalid_argument for an unknown option, a missing or bad value, or
// no --server.
BotOptions ParseBotOptions(const std::vector<std::string>& arguments);

// The bots' names: name itself for one bot, name-1 … name-N for more.
std::vector<std::string> BotNames(const BotOptions& options);

std::string BotUsage();

}  // namespace velorin::bot
