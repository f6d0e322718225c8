#pragma once

#include <array>
#include <cstdint>

#include "server/logs/queued_log_sink.h"
#include "server/metrics/tick_durations.h"
#include "server/transport/connection_counts.h"
#include "server/transport/traffic.h"
#include "server/world/world_counts.h"

namespace velorin::server {

// Where each of the server's subsystems counts what it does. Every count is a
// relaxed atomic, so reading them takes no lock of the server's. The objects
// outlive whoever reads them through this.
struct ServerCounts {
    const WorldCounts* world = nullptr;
    const ConnectionCounts* connections = nullptr;
    // By Protocol.
    std::array<const Traffic*, kProtocols> traffic{};
    const TickDurations* ticks = nullptr;
    // Null when the log is not one that counts (a test's).
    const LogCounts* log = nullptr;
};

// The counts read one after another: each as it was when it was read.
struct CountsReading {
    std::array<std::int64_t, kProtocols> characters{};
    std::int64_t connections = 0;
    std::array<std::int64_t, kProtocols> streams{};
    std::uint64_t joins = 0;
    std::uint64_t deaths = 0;
    std::uint64_t victories = 0;
    std::uint64_t leaves = 0;
    std::uint64_t accepted_reports = 0;
    std::array<std::uint64_t, kReportRefusals> refused_reports{};
    std::array<std::uint64_t, kCutOffCauses> cut_off{};
    std::array<std::uint64_t, kProtocols> messages_sent{};
    std::array<std::uint64_t, kProtocols> bytes_sent{};
    TickDurations::Reading ticks;
    std::uint64_t log_held_back = 0;
    std::uint64_t log_dropped = 0;
};

CountsReading Read(const ServerCounts& counts);

}  // namespace velorin::server
