/*
 * Turns protocols, refusal causes and cut-off causes into label text by using the enumerator's
 * value as an index into a constant table, so each table must list its names in the order of its
 * enumerators.
 */
#include "server/metrics/label_names.h"

#include <array>

namespace velorin::server {

namespace {

constexpr std::array<std::string_view, kProtocols> kProtocolNames{"service", "play"};
constexpr std::array<std::string_view, kReportRefusals> kRefusalNames{"speed", "height", "position",
                                                                      "not_finite", "not_owner"};
constexpr std::array<std::string_view, kCutOffCauses> kCutOffNames{
    "unread_calls", "stalled_reader", "call_rate",     "resets",       "greeting_timeout",
    "no_play",      "idle",           "address_share", "address_pace", "descriptors"};

}  // namespace

// The argument must be one of the enumerators, since its value is the index as it stands. The view
// returned points at a string literal and stays valid for the whole run.
std::string_view NameOf(Protocol protocol) {
    return kProtocolNames[static_cast<std::size_t>(protocol)];
}

std::string_view NameOf(ReportRefusal cause) {
    return kRefusalNames[static_cast<std::size_t>(cause)];
}

std::string_view NameOf(CutOffCause cause) {
    return kCutOffNames[static_cast<std::size_t>(cause)];
}

}  // namespace velorin::server
