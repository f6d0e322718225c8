#pragma once

#include <cstdint>
#include <optional>

namespace velorin::server {

// A refused report's correction on its way to the client: until the client has
// applied it, the reports it sends still follow its old motion, and are not
// taken for new refusals.
struct Correction {
    // Server time of the refusal.
    double at = 0.0;
    // The first tick whose snapshot carries the correction.
    std::uint64_t tick = 0;
};

// What the connection tells about when a report was made.
struct ReportTiming {
    // The last tick whose snapshot the client had applied when it wrote the
    // report, when its protocol says (the play stream's frames do).
    std::optional<std::uint64_t> applied_tick;
    // The connection's round trip, in seconds.
    double round_trip = 0.0;
};

// How long after a refusal a report can still be one its client made before
// the correction reached it: a round trip, the tick that takes the correction
// out and the frame that applies it, and a margin for jitter.
double InFlightWindow(double round_trip);

// Whether a report of the character corrected by correction was made before
// its client applied the correction, as of now. With the applied tick it is
// exact, but never older than a tick the client already claimed
// (latest_claim, which it moves on) and never beyond the window: a client
// cannot keep its reports in flight by claiming an old tick.
bool MadeBeforeCorrection(const Correction& correction, const ReportTiming& timing, double now,
                          std::uint64_t& latest_claim);

}  // namespace velorin::server
