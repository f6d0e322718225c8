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

// The longest round trip the server allows for: a report may be this old and
// still be an honest player's. A client cannot stretch its windows beyond it
// by answering slowly.
inline constexpr double kMostRoundTrip = 1.0;

// How long after a refusal a report can still be one its client made before
// the correction reached it: a round trip (at most kMostRoundTrip), the tick
// that takes the correction out and the frame that applies it, and a margin
// for jitter.
double InFlightWindow(double round_trip);

// The spacing of a character's reports on VelorinService, smoothed. The game's
// client waits for the answer to each report before it sends the next, so it
// reports once a round trip: the round trip of the whole way, which a proxy or
// a balancer that ends TCP on the way hides from the kernel.
struct ReportSpacing {
    double seconds = 0.0;
    // Another gap between two reports; gaps longer than kMostRoundTrip (a
    // pause, a stall) say nothing of the round trip and are left out.
    void Add(double gap);
};

// Whether a report of the character corrected by correction was made before
// its client applied the correction, as of now. With the applied tick it is
// exact, but never older than a tick the client already claimed
// (latest_claim, which it moves on) and never beyond the window: a client
// cannot keep its reports in flight by claiming an old tick.
bool MadeBeforeCorrection(const Correction& correction, const ReportTiming& timing, double now,
                          std::uint64_t& latest_claim);

}  // namespace velorin::server
