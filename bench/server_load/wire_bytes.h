#pragma once

#include <cstdint>

namespace velorin::load {

// The bytes the TCP connections that a server on this machine's port has
// sent so far, as the kernel counts them (TLS, HTTP/2 and gRPC framing
// included), summed over its established connections; read with iproute2's ss.
// Throws std::runtime_error when ss cannot be run.
std::uint64_t BytesSentFromPort(int port);

}  // namespace velorin::load
