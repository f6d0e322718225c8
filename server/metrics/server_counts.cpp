/*
 * Copies the live counters of the world, the connections, the traffic, the ticks and the log into
 * one plain CountsReading, which the metric families and the summary line then work from. The
 * loads are separate, so related figures, such as messages and bytes, may differ by what happened
 * between them.
 */
#include "server/metrics/server_counts.h"

namespace velorin::server {

// Every pointer but log must be set, including the traffic of each protocol, as they are followed
// unchecked.
CountsReading Read(const ServerCounts& counts) {
    CountsReading reading;
    for (std::size_t protocol = 0; protocol < kProtocols; ++protocol) {
        reading.characters[protocol] = counts.world->alive[protocol].Get();
        const Traffic& traffic = *counts.traffic[protocol];
        reading.streams[protocol] = traffic.streams.Get();
        reading.messages_sent[protocol] = traffic.messages.Get();
        reading.bytes_sent[protocol] = traffic.bytes.Get();
    }
    reading.connections = counts.connections->open.Get();
    reading.joins = counts.world->joins.Get();
    reading.deaths = counts.world->deaths.Get();
    reading.victories = counts.world->victories.Get();
    reading.leaves = counts.world->leaves.Get();
    reading.accepted_reports = counts.world->accepted_reports.Get();
    for (std::size_t cause = 0; cause < kReportRefusals; ++cause) {
        reading.refused_reports[cause] = counts.world->refused_reports[cause].Get();
    }
    for (std::size_t cause = 0; cause < kCutOffCauses; ++cause) {
        reading.cut_off[cause] = counts.connections->cut_off[cause].Get();
    }
    reading.ticks = counts.ticks->Read();
    // Without a counting log both figures stay at their initial zero.
    if (counts.log != nullptr) {
        reading.log_held_back = counts.log->held_back.Get();
        reading.log_dropped = counts.log->dropped.Get();
    }
    return reading;
}

}  // namespace velorin::server
