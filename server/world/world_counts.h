#pragma once

#include <array>
#include <cstddef>

#include "server/metrics/relaxed_counter.h"
#include "server/world/report_check.h"

namespace velorin::server {

// The protocol a character was made on: the game's service or the play stream.
enum class Protocol { kService, kPlay };
inline constexpr std::size_t kProtocols = static_cast<std::size_t>(Protocol::kPlay) + 1;

// What the world counts as it goes. The world counts under its lock; anyone
// reads without it (the metrics endpoint, the summary line).
struct WorldCounts {
    RelaxedCounter joins;
    RelaxedCounter elements_eaten;
    RelaxedCounter characters_eaten;
    RelaxedCounter deaths;
    RelaxedCounter victories;
    RelaxedCounter leaves;
    // Reports of the players' own characters (living or not), those whose
    // motion was taken, and the refused ones by why (ReportRefusal).
    RelaxedCounter reports;
    RelaxedCounter accepted_reports;
    // Reports made before their client saw the server's correction, which are
    // neither taken nor refused.
    RelaxedCounter in_flight_reports;
    std::array<RelaxedCounter, kReportRefusals> refused_reports;
    // Living characters, by the protocol they were made on.
    std::array<RelaxedGauge, kProtocols> alive;

    void Refused(ReportRefusal cause) { refused_reports[static_cast<std::size_t>(cause)].Add(); }
    RelaxedGauge& Alive(Protocol protocol) { return alive[static_cast<std::size_t>(protocol)]; }
};

}  // namespace velorin::server
