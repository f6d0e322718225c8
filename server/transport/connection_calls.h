#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace velorin::server {

// Unary calls one connection may have in flight: a player has one or two (and
// gRPC clients keep to the 100 streams a connection may have, which leaves room
// for the update streams).
constexpr std::size_t kCallsInFlightPerConnection = 64;

// The unary calls each connection (Caller::id) has in flight, from their start
// until gRPC is done with their answer. An answer is done once it has gone out,
// so a client that starts calls and never reads their answers piles them up;
// past the limit its further calls are answered at once with an error, which
// gRPC sends without waiting for the client to read.
class ConnectionCalls {
  public:
    explicit ConnectionCalls(std::size_t limit_per_connection);

    // Counts a new call of connection; false (and not counted) when the
    // connection has as many calls in flight as it may.
    bool Start(std::uint64_t connection);
    // A counted call is over.
    void Done(std::uint64_t connection);
    std::size_t InFlight(std::uint64_t connection) const;

  private:
    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::map<std::uint64_t, std::size_t> in_flight_;
};

}  // namespace velorin::server
