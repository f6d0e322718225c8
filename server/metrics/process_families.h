#pragma once

#include <vector>

#include <prometheus/metric_family.h>

namespace velorin::server {

// This process' own metrics under the names Prometheus' client libraries give
// them (process_cpu_seconds_total, process_resident_memory_bytes,
// process_virtual_memory_bytes, process_open_fds, process_max_fds,
// process_start_time_seconds), read from the kernel (/proc) as they are
// asked for. A figure the kernel does not give is left out.
std::vector<prometheus::MetricFamily> ProcessFamilies();

}  // namespace velorin::server
