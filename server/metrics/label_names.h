#pragma once

#include <string_view>

#include "server/transport/connection_counts.h"
#include "server/world/report_check.h"
#include "server/world/world_counts.h"

namespace velorin::server {

// The values of the metrics' labels, which the summary line uses too:
// "service" and "play"; "speed", "height", "position", "not_finite" and
// "not_owner"; "unread_calls", "stalled_reader", "call_rate", "resets",
// "greeting_timeout", "no_play", "idle", "address_share", "address_pace" and
// "descriptors".
std::string_view NameOf(Protocol protocol);
std::string_view NameOf(ReportRefusal cause);
std::string_view NameOf(CutOffCause cause);

}  // namespace velorin::server
