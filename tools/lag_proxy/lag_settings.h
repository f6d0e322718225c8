#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velorin::tools {

// The lag of one direction of every connection, in milliseconds: each chunk
// read waits delay_ms plus a uniform random extra in [-jitter_ms, +jitter_ms]
// (never less than no wait at all).
struct DirectionLag {
    double delay_ms = 0.0;
    double jitter_ms = 0.0;
};

// A bound that holds a few seconds of a game's traffic at any delay worth
// playing with, while a connection that stops reading costs no more than this.
inline constexpr std::size_t kDefaultMostHeldBytes = std::size_t{4} << 20;

struct LagSettings {
    // Where the proxy listens and where it connects for each connection it
    // accepts: "127.0.0.1:PORT" or "[::1]:PORT", loopback only. Port 0 for
    // listening picks a free one.
    std::string listen = "127.0.0.1:0";
    std::string target;
    DirectionLag up;    // client to server
    DirectionLag down;  // server to client
    std::uint64_t seed = 1;
    // The most bytes held in one direction of one connection; when that much
    // waits, the proxy stops reading that side and TCP pushes back on the sender.
    std::size_t most_held_bytes = kDefaultMostHeldBytes;
};

}  // namespace velorin::tools
