// What one hostile client does to a velorin-server: each attack starts the
// given server program afresh on the game's world file (insecure, on a loopback
// port), attacks it for a bounded time and prints the figure that tells how well
// the server held:
//
//   memory       one connection starts Ping calls as fast as it can and never
//                reads: the server's resident memory during and after the flood
//   descriptors  under `ulimit -n 1024`, 1,100 idle connections, then closed:
//                how long until a new client's Ping is answered
//   speed        a client reports 1.9-unit steps as fast as it can, another 3-unit
//                steps 30 times a second: how fast their characters really went
//   slots        one connection opens 1,000 update streams, another makes 199
//                characters: what is left for the next player
//   logging      the server's output goes to a pipe nobody reads, and one
//                connection sends 1,000 names that are not UTF-8: whether Ping is
//                still answered, and how long SIGTERM takes
//   ipv6         the memory attack over IPv6 to [::1], and over IPv4 to a
//                dual-stack [::]: whether the flood was cut off
//   resets       one connection opens calls and resets each at once (HTTP/2's
//                rapid reset) while a player on another connection plays: the
//                player's snapshots a second, and whether the flood was cut off
//   watches      300 connections start health watches with 16 kB names: the
//                server's memory, and the player's snapshots a second
//   handshakes   one address replays a recorded TLS ClientHello on new
//                connections: handshakes answered, the server's CPU, the player
//   shares       50 connections of one address make characters, 250 ask for
//                update streams that never open their window: what is left for
//                a newcomer from another address
//   idle         under ulimit -n 1024, 1,000 connections from 64 addresses
//                that greet and answer pings but play nothing: how many stay
//                open, and when a newcomer is answered
//   takeover     a connection from a player's address and port after the
//                player left reports the player's character: taken or refused
//   refusal      on the ground, two reports 21 units/s apart and a refused one, over
//                and over: how fast the character really went
//   states       on the ground, walking at 21 units/s without a boost, then
//                hovering 48.7 above the ground for 6 s: the speed and height
//                the server's copy reached
//   selfeat      one connection's character reports biting its other character:
//                whether it was eaten
//   names        a right-to-left override, a zero-width twin of a name and a C1
//                control: which names were taken, and what the log wrote
//   food         the game's world made with 100 seeds (in this process): food
//                elements a character cannot touch
//
//   build/bench/velorin_server_attacks [--server PATH] [--world FILE] [--seconds S]
//                                      [--protocol service|play] [ATTACK...]
//
// --protocol play plays the cheats (speed, refusal, states, selfeat) over the
// play stream instead of proto.VelorinService's calls.
//
// Run it from the source tree; the server defaults to the one built beside it,
// the world to the game's (an older server may need the world file of its time).
#include <signal.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include <fmt/core.h>

#include "bench/server_attacks/attack.h"
#include "bench/server_attacks/attacks.h"
#include "server/command_line.h"

namespace {

using velorin::attacks::Options;

Options Parse(int argc, char** argv) {
    Options options;
    velorin::server::CommandLine line(argc, argv);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--server") {
            options.server = line.Value();
        } else if (option == "--world") {
            options.world = line.Value();
        } else if (option == "--seconds") {
            options.seconds = std::stod(line.Value());
        } else if (option == "--protocol") {
            options.protocol = line.Value();
            if (options.protocol != "service" && options.protocol != "play") {
                throw std::invalid_argument("--protocol is service or play");
            }
        } else if (option.rfind("--", 0) != 0) {
            options.attacks.push_back(option);
        } else {
            throw std::invalid_argument(
                "usage: velorin_server_attacks [--server PATH] [--world FILE] [--seconds S] "
                "[--protocol service|play] "
                "[memory|descriptors|speed|slots|logging|ipv6|resets|watches|handshakes|shares|"
                "idle|takeover|refusal|states|selfeat|names|food...]");
        }
    }
    if (options.attacks.empty()) {
        options.attacks = {"memory",  "descriptors", "speed",      "slots",  "logging", "ipv6",
                           "resets",  "watches",     "handshakes", "shares", "idle",    "takeover",
                           "refusal", "states",      "selfeat",    "names",  "food"};
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    try {
        const Options options = Parse(argc, argv);
        namespace a = velorin::attacks;
        const std::map<std::string, void (*)(const Options&)> attacks = {
            {"memory", a::Memory},
            {"descriptors", a::Descriptors},
            {"speed", a::Speed},
            {"slots", a::Slots},
            {"logging", a::Logging},
            {"ipv6", a::Ipv6},
            {"resets", a::Resets},
            {"watches", a::Watches},
            {"handshakes", a::Handshakes},
            {"shares", a::Shares},
            {"idle", a::Idle},
            {"takeover", a::Takeover},
            {"refusal", a::Refusal},
            {"states", a::States},
            {"selfeat", a::SelfEat},
            {"names", a::Names},
            {"food", a::Food},
        };
        fmt::print("server: {}\n", options.server);
        bool failed = false;
        for (const auto& name : options.attacks) {
            const auto found = attacks.find(name);
            if (found == attacks.end()) {
                throw std::invalid_argument("unknown attack " + name);
            }
            try {
                found->second(options);
            } catch (const std::exception& error) {
                // One attack that could not be played says so; the others still run.
                fmt::print("{}: could not be played: {}\n", name, error.what());
                failed = true;
            }
            std::fflush(stdout);
        }
        return failed ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velorin_server_attacks: %s\n", error.what());
        return 1;
    }
}
