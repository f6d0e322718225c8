#pragma once

#include "server/metrics/relaxed_counter.h"

namespace velorin::server {

// What the calls of one protocol send: the streams open, and the messages
// written whole with their bytes (the messages' own, before HTTP/2's and TLS's
// framing). Counted by the threads that serve the calls, read by anyone.
struct Traffic {
    RelaxedGauge streams;
    RelaxedCounter messages;
    RelaxedCounter bytes;
};

}  // namespace velorin::server
