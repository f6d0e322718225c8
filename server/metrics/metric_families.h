#pragma once

#include <vector>

#include <prometheus/metric_family.h>

#include "server/metrics/server_counts.h"

namespace velorin::server {

// The server's metric families from its counts, for the library to write in
// Prometheus' text format:
// - gauges velorin_characters and velorin_streams by protocol, and
//   velorin_connections (a connection may carry both protocols);
// - counters velorin_joins_total, velorin_deaths_total,
//   velorin_victories_total, velorin_leaves_total,
//   velorin_reports_accepted_total, velorin_reports_refused_total by cause,
//   velorin_connections_cut_off_total by cause, velorin_sent_messages_total
//   and velorin_sent_bytes_total by protocol, velorin_log_lines_held_back_total
//   and velorin_log_lines_dropped_total;
// - the histogram velorin_tick_duration_seconds.
std::vector<prometheus::MetricFamily> ServerFamilies(const CountsReading& counts);

}  // namespace velorin::server
