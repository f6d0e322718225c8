#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace velorin::server {

// What gRPC counts of one served connection's HTTP/2 streams since it began:
// the calls its client started, and those that ended without the server's
// answer (cancelled by the client, mostly). Streams that the client opens and
// resets at once never reach the server's code as calls; only these counts
// see them.
struct StreamCounts {
    std::int64_t started = 0;
    std::int64_t unanswered = 0;
};

// The counts of every connection the gRPC servers of this process serve, by
// peer as gRPC names it, read from gRPC's channelz (which the server must not
// switch off). Empty when channelz says nothing.
std::map<std::string, StreamCounts, std::less<>> ReadStreamCounts();

}  // namespace velorin::server
