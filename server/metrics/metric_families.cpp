/*
 * Turns one CountsReading into the list of metric families that the Prometheus library writes out.
 * Single makes a family with one unlabelled sample and ByLabel one with a sample for each
 * enumerator; both start from Family and fill in samples through Add, while TickHistogram builds
 * its one sample by hand. It works only on the reading it is given, so it takes no lock and
 * touches no live counter. Metric values are doubles, so the integer counts are converted on the
 * way.
 */
#include "server/metrics/metric_families.h"

#include <limits>
#include <string>
#include <utility>

#include "server/metrics/label_names.h"

namespace velorin::server {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

MetricFamily Family(std::string name, std::string help, MetricType type) {
    MetricFamily family;
    family.name = std::move(name);
    family.help = std::move(help);
    family.type = type;
    return family;
}

// One sample of the family, with a label when label_name is not empty.
void Add(MetricFamily& family, double value, std::string_view label_name = {},
         std::string_view label_value = {}) {
    // The label's name and value are copied into strings that the sample owns, so the views passed
    // in need only last for this call.
    ClientMetric metric;
    if (!label_name.empty()) {
        metric.label.push_back({std::string(label_name), std::string(label_value)});
    }
    // The family's type decides which member of the sample is written out, so the value must go
    // into the matching one; in the other it would be lost and the sample would show zero.
    // Histograms do not come through here.
    if (family.type == MetricType::Counter) {
        metric.counter.value = value;
    } else {
        metric.gauge.value = value;
    }
    family.metric.push_back(std::move(metric));
}

// Values is an array indexed by Enum: position i is both the count and the enumerator whose name
// becomes the label's value. For refused_reports, position 1 gives cause="height". Enum cannot be
// deduced from the arguments, so the caller names it, and it has to be the one the array is
// indexed by. A count of zero still gives a sample, which keeps every series present from the
// first scrape.
template <typename Enum, typename Values>
MetricFamily ByLabel(std::string name, std::string help, MetricType type, std::string_view label,
                     const Values& values) {
    MetricFamily family = Family(std::move(name), std::move(help), type);
    for (std::size_t i = 0; i < values.size(); ++i) {
        Add(family, static_cast<double>(values[i]), label, NameOf(static_cast<Enum>(i)));
    }
    return family;
}

MetricFamily Single(std::string name, std::string help, MetricType type, double value) {
    MetricFamily family = Family(std::move(name), std::move(help), type);
    Add(family, value);
    return family;
}

// The reading holds each tick in one bucket, but Prometheus wants each bucket to count everything
// up to its bound, so the counts are summed along the way. Counts of 3, 2 and 1 come out as 3, 5
// and 6.
MetricFamily TickHistogram(const TickDurations::Reading& ticks) {
    MetricFamily family =
        Family("velorin_tick_duration_seconds",
               "Time the server took for each tick of the world: its step, the snapshot and "
               "every stream's share of it",
               MetricType::Histogram);
    ClientMetric metric;
    std::uint64_t cumulative = 0;
    // There is one more count than there are bounds. The last has no bound of its own and becomes
    // the +Inf bucket, which therefore equals sample_count.
    for (std::size_t i = 0; i < ticks.counts.size(); ++i) {
        cumulative += ticks.counts[i];
        metric.histogram.bucket.push_back(
            {cumulative,
             i < ticks.bounds.size() ? ticks.bounds[i] : std::numeric_limits<double>::infinity()});
    }
    metric.histogram.sample_count = cumulative;
    metric.histogram.sample_sum = ticks.sum_seconds;
    family.metric.push_back(std::move(metric));
    return family;
}

}  // namespace

// The order here is the order of the families in the list. A name ending in _total is a counter,
// whose value must not fall while the process runs; what can go down, such as open connections, is
// a gauge. Names and label texts are what dashboards and alerts refer to, so changing one breaks
// them.
std::vector<MetricFamily> ServerFamilies(const CountsReading& counts) {
    constexpr auto kCounter = MetricType::Counter;
    constexpr auto kGauge = MetricType::Gauge;
    std::vector<MetricFamily> families;
    families.push_back(ByLabel<Protocol>("velorin_characters",
                                         "Living characters, by the protocol they were made on",
                                         kGauge, "protocol", counts.characters));
    families.push_back(Single("velorin_connections", "Connections served", kGauge,
                              static_cast<double>(counts.connections)));
    families.push_back(ByLabel<Protocol>("velorin_streams",
                                         "Open update streams (service) and play streams (play)",
                                         kGauge, "protocol", counts.streams));
    families.push_back(Single("velorin_joins_total", "Characters made", kCounter,
                              static_cast<double>(counts.joins)));
    families.push_back(Single("velorin_deaths_total", "Characters that died", kCounter,
                              static_cast<double>(counts.deaths)));
    families.push_back(Single("velorin_victories_total", "Characters that won", kCounter,
                              static_cast<double>(counts.victories)));
    families.push_back(Single("velorin_leaves_total",
                              "Characters that left the world without a report in time", kCounter,
                              static_cast<double>(counts.leaves)));
    families.push_back(Single("velorin_reports_accepted_total",
                              "Reports whose position and velocity the server took", kCounter,
                              static_cast<double>(counts.accepted_reports)));
    families.push_back(ByLabel<ReportRefusal>("velorin_reports_refused_total",
                                              "Reports the server refused, by why", kCounter,
                                              "cause", counts.refused_reports));
    families.push_back(
        ByLabel<CutOffCause>("velorin_connections_cut_off_total",
                             "Connections the server cut off or closed before serving them, by why",
                             kCounter, "cause", counts.cut_off));
    families.push_back(ByLabel<Protocol>("velorin_sent_messages_total",
                                         "Messages written whole to the clients, by protocol",
                                         kCounter, "protocol", counts.messages_sent));
    families.push_back(ByLabel<Protocol>(
        "velorin_sent_bytes_total",
        "Bytes of the messages written whole to the clients (before HTTP/2 and TLS), by protocol",
        kCounter, "protocol", counts.bytes_sent));
    families.push_back(TickHistogram(counts.ticks));
    families.push_back(Single("velorin_log_lines_held_back_total",
                              "Log lines held back as repeats (each kind's count is logged later)",
                              kCounter, static_cast<double>(counts.log_held_back)));
    families.push_back(Single("velorin_log_lines_dropped_total",
                              "Log lines dropped because the output did not take them", kCounter,
                              static_cast<double>(counts.log_dropped)));
    return families;
}

}  // namespace velorin::server
