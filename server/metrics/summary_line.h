#pragma once

#include <string>

#include "server/metrics/server_counts.h"

namespace velorin::server {

// How the server is doing in one log line: what is open now, and what
// happened since before was read (a minute ago, say). The causes of refusals
// and cut-offs are listed when there were some, by their label names:
// "now: characters 3 (service 1, play 2), connections 3, streams 3 (service 1,
// play 2); last minute: joins 1, deaths 0, victories 0, leaves 0, reports
// taken 5400, refused 2 (speed 1, position 1), cut off 0, sent 5430 messages
// of 812 kB, ticks 1800 of 0.61 ms on average with 0 late (over 33.3 ms), log
// lines held back 0, dropped 0"
std::string SummaryLine(const CountsReading& now, const CountsReading& before);

}  // namespace velorin::server
