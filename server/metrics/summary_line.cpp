/*
 * Formats two readings of the counts as one line of text. Gauges are shown as they are in the
 * later reading, and counters as the difference between the two. The words "last minute" are fixed
 * text, so the line is true only when the caller takes its readings about a minute apart.
 */
#include "server/metrics/summary_line.h"

#include <numeric>

#include <fmt/core.h>

#include "server/metrics/label_names.h"

namespace velorin::server {

namespace {

template <typename Values>
auto Total(const Values& values) {
    // The start value has the element's own type; a plain 0 would make accumulate add in int and
    // cut 64-bit totals short.
    return std::accumulate(values.begin(), values.end(), typename Values::value_type{0});
}

std::string ByProtocol(const std::array<std::int64_t, kProtocols>& values) {
    return fmt::format("{} ({} {}, {} {})", Total(values), NameOf(Protocol::kService),
                       values[static_cast<std::size_t>(Protocol::kService)],
                       NameOf(Protocol::kPlay), values[static_cast<std::size_t>(Protocol::kPlay)]);
}

// The total since before, and the causes that moved: "2 (speed 1, position 1)".
template <typename Enum, std::size_t N>
std::string ByCause(const std::array<std::uint64_t, N>& now,
                    const std::array<std::uint64_t, N>& before) {
    std::string causes;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < N; ++i) {
        // The counts are unsigned and only grow, so now must be the later reading; swapped
        // arguments would wrap round to huge numbers.
        const std::uint64_t moved = now[i] - before[i];
        if (moved != 0) {
            causes += fmt::format("{}{} {}", causes.empty() ? "" : ", ",
                                  NameOf(static_cast<Enum>(i)), moved);
            total += moved;
        }
    }
    return causes.empty() ? "0" : fmt::format("{} ({})", total, causes);
}

}  // namespace

std::string SummaryLine(const CountsReading& now, const CountsReading& before) {
    // A default CountsReading works as before: it has no buckets, so its Count and Late are 0, and
    // the line covers everything since the start.
    const std::uint64_t ticks = now.ticks.Count() - before.ticks.Count();
    const double tick_seconds = now.ticks.sum_seconds - before.ticks.sum_seconds;
    // With no ticks in between, the mean is given as 0 instead of dividing by zero. 1800 ticks
    // that took 1.098 s in all give 0.61 ms.
    const double mean_ms = ticks == 0 ? 0.0 : tick_seconds * 1000.0 / static_cast<double>(ticks);
    // The arguments follow the order of the placeholders. Bytes become kB by whole division, so
    // 812999 bytes show as 812.
    return fmt::format(
        "now: characters {}, connections {}, streams {}; last minute: joins {}, deaths {}, "
        "victories {}, leaves {}, reports taken {}, refused {}, cut off {}, sent {} messages of "
        "{} kB, ticks {} of {:.2f} ms on average with {} late (over {:.1f} ms), log lines held "
        "back {}, dropped {}",
        ByProtocol(now.characters), now.connections, ByProtocol(now.streams),
        now.joins - before.joins, now.deaths - before.deaths, now.victories - before.victories,
        now.leaves - before.leaves, now.accepted_reports - before.accepted_reports,
        ByCause<ReportRefusal>(now.refused_reports, before.refused_reports),
        ByCause<CutOffCause>(now.cut_off, before.cut_off),
        Total(now.messages_sent) - Total(before.messages_sent),
        (Total(now.bytes_sent) - Total(before.bytes_sent)) / 1000, ticks, mean_ms,
        now.ticks.Late() - before.ticks.Late(), now.ticks.period * 1000.0,
        now.log_held_back - before.log_held_back, now.log_dropped - before.log_dropped);
}

}  // namespace velorin::server
