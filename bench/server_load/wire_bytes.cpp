/*
 * Sums what the kernel counted as sent on a local port's connections, by running ss and adding up
 * the counters in its text output.
 */
#include "bench/server_load/wire_bytes.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <fmt/core.h>

namespace velorin::load {

std::uint64_t BytesSentFromPort(int port) {
    const std::string command =
        fmt::format("ss -tinH state established '( sport = :{} )' 2>/dev/null", port);
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        throw std::runtime_error("cannot run ss");
    }
    std::string text;
    char buffer[65536];
    std::size_t got = 0;
    // All output is gathered before the search, because a key or number could be split between two
    // reads.
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe.get())) > 0) {
        text.append(buffer, got);
    }
    // Each connection's details carry "bytes_sent:N" (retransmissions
    // included; none over loopback).
    std::uint64_t total = 0;
    const std::string key = "bytes_sent:";
    // For bytes_sent:1200 and bytes_sent:300 the total is 1500; with no match it is 0.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        at += key.size();
        total += std::strtoull(text.c_str() + at, nullptr, 10);
    }
    return total;
}

}  // namespace velorin::load
