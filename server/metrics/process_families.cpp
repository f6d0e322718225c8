/*
 * Reads the process' CPU time, memory, descriptors and start time from the system and makes a
 * family with one sample of each. Every figure travels as an optional: when a reader gives none,
 * AddFamily adds no family, so a scraper sees a gap instead of a false zero. Nothing is kept
 * between calls.
 */
#include "server/metrics/process_families.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace velorin::server {

namespace {

using prometheus::MetricFamily;
using prometheus::MetricType;

void AddFamily(std::vector<MetricFamily>& families, std::string name, std::string help,
               MetricType type, std::optional<double> value) {
    if (!value) {
        return;
    }
    MetricFamily family;
    family.name = std::move(name);
    family.help = std::move(help);
    family.type = type;
    // The family gets its one sample first, and the value then goes into the member that matches
    // the type.
    family.metric.emplace_back();
    if (type == MetricType::Counter) {
        family.metric.back().counter.value = *value;
    } else {
        family.metric.back().gauge.value = *value;
    }
    families.push_back(std::move(family));
}

std::optional<double> CpuSeconds() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return std::nullopt;
    }
    // A timeval splits the time into whole seconds and microseconds: 2 s and 500000 us make 2.5.
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// /proc/self/statm: the sizes in pages, the whole first, the resident second.
std::optional<double> MemoryBytes(int field) {
    std::ifstream statm("/proc/self/statm");
    // field indexes this array, so it must be 0 for the whole size or 1 for the resident one. Both
    // numbers have to be read even when one is wanted, as the resident size comes second.
    double pages[2] = {0.0, 0.0};
    if (!(statm >> pages[0] >> pages[1])) {
        return std::nullopt;
    }
    // The kernel counts in pages: 1000 pages of 4096 bytes are 4096000 bytes.
    return pages[field] * static_cast<double>(sysconf(_SC_PAGESIZE));
}

std::optional<double> OpenDescriptors() {
    // With an error code the constructor reports a directory it cannot open here instead of
    // throwing out of the scrape.
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc/self/fd", error);
    if (error) {
        return std::nullopt;
    }
    double count = 0.0;
    for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) {
            return std::nullopt;
        }
        ++count;
    }
    // Less the one that lists them.
    return count - 1.0;
}

std::optional<double> MostDescriptors() {
    rlimit limit{};
    // This is the soft limit, the one the process runs into. An unlimited one has no number to
    // show, so it is left out.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<double>(limit.rlim_cur);
}

// Seconds since the epoch: the system's boot time (/proc/stat) and the
// process' start after it in clock ticks (/proc/self/stat's 22nd field).
std::optional<double> StartTime() {
    std::ifstream system_stat("/proc/stat");
    std::string line;
    std::optional<double> boot;
    while (std::getline(system_stat, line)) {
        // Only a line that begins with the key counts, and the 6 skips "btime " with its space to
        // reach the number.
        if (line.rfind("btime ", 0) == 0) {
            boot = std::strtod(line.c_str() + 6, nullptr);
            break;
        }
    }
    std::ifstream own("/proc/self/stat");
    std::string stat;
    std::getline(own, stat);
    // The command's name may hold anything up to its closing parenthesis.
    const auto name_end = stat.rfind(')');
    // A file that could not be read ends up here too: without /proc/stat there is no boot time,
    // and without /proc/self/stat the line is empty and has no parenthesis.
    if (!boot || name_end == std::string::npos) {
        return std::nullopt;
    }
    // Splitting at spaces is sound only after the name, which may itself hold spaces. The loop
    // then reads 20 fields and leaves the last, field 22, in field.
    std::istringstream fields(stat.substr(name_end + 1));
    std::string field;
    // After the name: the state (field 3) ... the start time (field 22).
    for (int i = 3; i <= 22; ++i) {
        if (!(fields >> field)) {
            return std::nullopt;
        }
    }
    // At 100 clock ticks a second, a start time of 12345 is 123.45 seconds after boot.
    return *boot + std::strtod(field.c_str(), nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

std::vector<MetricFamily> ProcessFamilies() {
    std::vector<MetricFamily> families;
    AddFamily(families, "process_cpu_seconds_total", "User and system CPU time spent in seconds",
              MetricType::Counter, CpuSeconds());
    AddFamily(families, "process_resident_memory_bytes", "Resident memory size in bytes",
              MetricType::Gauge, MemoryBytes(1));
    AddFamily(families, "process_virtual_memory_bytes", "Virtual memory size in bytes",
              MetricType::Gauge, MemoryBytes(0));
    AddFamily(families, "process_open_fds", "Number of open file descriptors", MetricType::Gauge,
              OpenDescriptors());
    AddFamily(families, "process_max_fds", "Maximum number of open file descriptors",
              MetricType::Gauge, MostDescriptors());
    AddFamily(families, "process_start_time_seconds",
              "Start time of the process since the Unix epoch in seconds", MetricType::Gauge,
              StartTime());
    return families;
}

}  // namespace velorin::server
