/*
 * Turns the command line into a checked BotOptions and derives the bots' names from it. Numbers
 * are checked as they are read, while the demands on the server, the name and the recording wait
 * until the whole line is known, so the order of the options does not matter. Bad input ends in
 * std::invalid_argument, whose text is meant to be shown to the user.
 */
#include "bot/bot_options.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "server/command_line.h"

namespace velorin::bot {

namespace {

// server::ParseNumber answers unreadable text with an empty optional; here that becomes an
// exception that names the option at fault.
double ParseNumber(const std::string& option, const std::string& text) {
    const std::optional<double> value = server::ParseNumber(text);
    if (!value) {
        throw std::invalid_argument(option + " needs a number, not \"" + text + "\"");
    }
    return *value;
}

}  // namespace

BotOptions ParseBotOptions(const std::vector<std::string>& arguments) {
    BotOptions options;
    server::CommandLine line(arguments);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--server") {
            options.server = line.Value();
        } else if (option == "--insecure") {
            options.insecure = true;
        } else if (option == "--name") {
            options.name = line.Value();
        } else if (option == "--count") {
            const double count = ParseNumber(option, line.Value());
            // Checked while still a double, because converting a value outside int's range is
            // undefined. The last test refuses 2.5 but lets 3.0 through, and it also stops NaN,
            // which passes both range tests but is unequal to itself.
            if (count < 1 || count > kMaxBots || count != std::floor(count)) {
                throw std::invalid_argument("--count needs a whole number from 1 to " +
                                            std::to_string(kMaxBots));
            }
            options.count = static_cast<int>(count);
        } else if (option == "--seconds") {
            options.seconds = ParseNumber(option, line.Value());
            if (options.seconds < 0) {
                throw std::invalid_argument("--seconds needs 0 or more");
            }
        } else if (option == "--velorin-service") {
            options.velorin_service_only = true;
        } else if (option == "--record") {
            options.record = line.Value();
        } else if (option == "--help" || option == "-h") {
            options.help = true;
        } else {
            line.Unknown();
        }
    }
    // Asking for help needs no server, but the two checks below still apply to it.
    if (options.server.empty() && !options.help) {
        throw std::invalid_argument("--server HOST:PORT is needed");
    }
    // The default is not empty, so this is reached only when an empty name was given.
    if (options.name.empty()) {
        throw std::invalid_argument("--name needs a value");
    }
    // Each recording bot would open and truncate the same file, and their lines would overwrite
    // one another.
    if (!options.record.empty() && options.count != 1) {
        throw std::invalid_argument("--record records one bot: use it with --count 1");
    }
    return options;
}

// Names have to differ because a bot finds its own character in the world by name. With the name
// bot, a count of 3 gives bot-1, bot-2 and bot-3.
std::vector<std::string> BotNames(const BotOptions& options) {
    if (options.count == 1) {
        return {options.name};
    }
    std::vector<std::string> names;
    for (int i = 1; i <= options.count; ++i) {
        names.push_back(options.name + "-" + std::to_string(i));
    }
    return names;
}

// The defaults are written out by hand in this text, so a change to the initial values in
// BotOptions must be repeated here.
std::string BotUsage() {
    return "usage: velorin-bot --server HOST:PORT [--insecure] [--name NAME] [--count N] "
           "[--seconds S]\n"
           "                  [--velorin-service] [--record FILE]\n"
           "  --server    the game server\n"
           "  --insecure  connect without TLS (with TLS the roots come from\n"
           "              GRPC_DEFAULT_SSL_ROOTS_FILE_PATH or asset/txt/cert.pem)\n"
           "  --name      the character's name (default bot); with --count N the\n"
           "              bots are NAME-1 … NAME-N\n"
           "  --count     how many bots play (default 1)\n"
           "  --seconds   stop after S seconds (default 0: until SIGINT or SIGTERM)\n"
           "  --velorin-service\n"
           "              play over VelorinService's Update stream and calls, even where\n"
           "              the server offers the play stream\n"
           "  --record    write the world the bot's client holds after each frame to\n"
           "              FILE, a line of protobuf JSON (an UpdateResponse) each\n";
}

}  // namespace velorin::bot
