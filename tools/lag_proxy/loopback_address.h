#pragma once

#include <sys/socket.h>

#include <string>

namespace velorin::tools {

// A socket address on this machine's loopback (127.0.0.0/8 or ::1), which is
// all the lag proxy ever listens on or connects to: it adds lag for playing on
// one machine, and must never become a relay that others can reach.
struct LoopbackAddress {
    sockaddr_storage address{};
    socklen_t length = 0;

    int Family() const { return address.ss_family; }
    // "127.0.0.1:PORT" or "[::1]:PORT".
    std::string Text() const;
    int Port() const;
};

// Parses "HOST:PORT" with an IPv4 literal host or an IPv6 literal in brackets.
// role names the address in the messages ("listening address", "target").
// Throws std::invalid_argument for anything else, for a host off loopback and,
// unless port_zero_allowed, for port 0.
LoopbackAddress ParseLoopbackAddress(const std::string& text, const std::string& role,
                                     bool port_zero_allowed);

}  // namespace velorin::tools
