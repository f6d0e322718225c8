#include "server/world/in_flight.h"

#include <algorithm>

namespace velorin::server {

namespace {

// A tick at 30 Hz for the correction to go out, a frame to apply it and a
// report to carry the news, and the jitter of both ways.
constexpr double kMarginSeconds = 0.1;

}  // namespace

double InFlightWindow(double round_trip) {
    // Not a number compares false: no round trip then.
    round_trip = round_trip > 0.0 ? std::min(round_trip, kMostRoundTrip) : 0.0;
    return round_trip + round_trip / 4.0 + kMarginSeconds;
}

void ReportSpacing::Add(double gap) {
    if (!(gap > 0.0 && gap <= kMostRoundTrip)) {
        return;
    }
    // As TCP smooths its round trip: each gap moves it an eighth of the way.
    seconds = seconds == 0.0 ? gap : seconds + (gap - seconds) / 8.0;
}

bool MadeBeforeCorrection(const Correction& correction, const ReportTiming& timing, double now,
                          std::uint64_t& latest_claim) {
    const bool in_window = now - correction.at <= InFlightWindow(timing.round_trip);
    if (!timing.applied_tick) {
        return in_window;
    }
    const std::uint64_t claim = *timing.applied_tick;
    const bool honest_claim = claim >= latest_claim;
    latest_claim = std::max(latest_claim, claim);
    return in_window && honest_claim && claim < correction.tick;
}

}  // namespace velorin::server
