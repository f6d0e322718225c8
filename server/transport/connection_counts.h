#pragma once

#include <array>
#include <cstddef>

#include "server/metrics/relaxed_counter.h"

namespace velorin::server {

// Why the server cut a connection off, or closed it before serving it.
enum class CutOffCause {
    // More calls in flight than a player makes: a client that reads no answers.
    kUnreadCalls,
    // Its peer read nothing for a while with data waiting for it.
    kStalledReader,
    // It started calls faster than any player.
    kCallRate,
    // It cancelled (reset) calls before their answers faster than any player.
    kResets,
    // gRPC closed it with its TLS and HTTP/2 greeting unfinished.
    kGreetingTimeout,
    // It made no character and opened no stream in time.
    kNoPlay,
    // It then played nothing for too long.
    kIdle,
    // Its address had as many connections open as it may.
    kAddressShare,
    // Its address opened connections too fast, or was barred for a flood.
    kAddressPace,
    // It would have taken one of the last descriptors, or made room for one.
    kDescriptors,
};
inline constexpr std::size_t kCutOffCauses =
    static_cast<std::size_t>(CutOffCause::kDescriptors) + 1;

// The connections served now, and those cut off by why, in all.
struct ConnectionCounts {
    RelaxedGauge open;
    std::array<RelaxedCounter, kCutOffCauses> cut_off;

    void CutOff(CutOffCause cause) { cut_off[static_cast<std::size_t>(cause)].Add(); }
    std::uint64_t CutOffs(CutOffCause cause) const {
        return cut_off[static_cast<std::size_t>(cause)].Get();
    }
};

}  // namespace velorin::server
