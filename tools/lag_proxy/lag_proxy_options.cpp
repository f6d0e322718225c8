/*
 * Turns the command line into LagProxyOptions and holds the usage text. Options are applied in the
 * order given, over the defaults of LagSettings, with the two number helpers rejecting bad values
 * by throwing. Only the form and range of numbers are checked here; the addresses stay text until
 * LagProxy parses them.
 */
#include "tools/lag_proxy/lag_proxy_options.h"

#include <cmath>
#include <stdexcept>

#include "server/command_line.h"

namespace velorin::tools {

namespace {

// An empty result from ParseNumber and a negative number get the same message, which names the
// option. Fractions are kept, so 12.5 is a valid delay.
double Milliseconds(const std::string& option, const std::string& text) {
    const auto value = server::ParseNumber(text);
    if (!value || *value < 0) {
        throw std::invalid_argument(option + " must be a number of milliseconds of at least 0");
    }
    return *value;
}

// Whole numbers a double holds exactly, which is all ParseNumber gives.
constexpr double kLargestWholeNumber = 9007199254740992.0;

// The comparison with floor refuses fractions: 2.5 differs from 2. The upper limit makes the
// callers' casts to 64-bit integers exact.
double WholeNumber(const std::string& option, const std::string& text) {
    const auto value = server::ParseNumber(text);
    if (!value || *value < 0 || *value != std::floor(*value) || *value > kLargestWholeNumber) {
        throw std::invalid_argument(option + " must be a whole number of at least 0");
    }
    return *value;
}

}  // namespace

LagProxyOptions ParseLagProxyOptions(const std::vector<std::string>& arguments) {
    LagProxyOptions options;
    LagSettings& settings = options.settings;
    server::CommandLine line(arguments);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--listen") {
            settings.listen = line.Value();
        } else if (option == "--to") {
            settings.target = line.Value();
        } else if (option == "--delay") {
            // Sets both directions, so the order of options matters: --delay 100 --delay-up 20
            // gives 20 up and 100 down, while the reverse order gives 100 for both.
            settings.up.delay_ms = settings.down.delay_ms = Milliseconds(option, line.Value());
        } else if (option == "--jitter") {
            settings.up.jitter_ms = settings.down.jitter_ms = Milliseconds(option, line.Value());
        } else if (option == "--delay-up") {
            settings.up.delay_ms = Milliseconds(option, line.Value());
        } else if (option == "--delay-down") {
            settings.down.delay_ms = Milliseconds(option, line.Value());
        } else if (option == "--jitter-up") {
            settings.up.jitter_ms = Milliseconds(option, line.Value());
        } else if (option == "--jitter-down") {
            settings.down.jitter_ms = Milliseconds(option, line.Value());
        } else if (option == "--seed") {
            settings.seed = static_cast<std::uint64_t>(WholeNumber(option, line.Value()));
        } else if (option == "--most-held") {
            // WholeNumber lets 0 through, which suits a seed but not a bound, so the lower limit
            // of 1 is checked separately.
            const double bytes = WholeNumber(option, line.Value());
            if (bytes < 1) {
                throw std::invalid_argument("--most-held must be a whole number of at least 1");
            }
            settings.most_held_bytes = static_cast<std::size_t>(bytes);
        } else if (option == "--help" || option == "-h") {
            // Parsing goes on after this, so the options behind --help are still checked.
            options.help = true;
        } else {
            line.Unknown();
        }
    }
    // The target has no default. It is checked after the loop because --to may stand anywhere, and
    // a request for help does not need it.
    if (settings.target.empty() && !options.help) {
        throw std::invalid_argument("--to HOST:PORT is needed");
    }
    return options;
}

// The defaults are written out as text here, so a change in LagSettings must be repeated by hand;
// 4194304 is kDefaultMostHeldBytes, 4 << 20.
std::string LagProxyUsage() {
    return "usage: velorin-lag-proxy --to HOST:PORT [--listen HOST:PORT] [--delay MS] "
           "[--jitter MS]\n"
           "                         [--delay-up MS] [--delay-down MS] [--jitter-up MS] "
           "[--jitter-down MS]\n"
           "                         [--seed N] [--most-held BYTES]\n"
           "Passes TCP connections from --listen (default 127.0.0.1:0, a free port) on to\n"
           "--to, delaying every byte. Both addresses must be on loopback: 127.0.0.1:PORT\n"
           "(any of 127.0.0.0/8) or [::1]:PORT.\n"
           "  --delay MS        one-way delay of both directions (a round trip takes twice it)\n"
           "  --jitter MS       random extra in [-MS, +MS] per chunk, both directions; bytes\n"
           "                    keep their order all the same\n"
           "  --delay-up MS, --jitter-up MS      client to server only\n"
           "  --delay-down MS, --jitter-down MS  server to client only\n"
           "  --seed N          seed of the jitter (default 1)\n"
           "  --most-held BYTES the most held in one direction of one connection before the\n"
           "                    proxy stops reading that side (default 4194304)\n"
           "Prints \"listening on HOST:PORT\" once it listens; stops on SIGINT or SIGTERM.\n";
}

}  // namespace velorin::tools
