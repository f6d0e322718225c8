#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace velorin::server {

// Unary calls one connection may have in flight: a player has one or two (and
// gRPC clients keep to the 100 streams a connection may have, which leaves room
// for the update streams).
constexpr std::size_t kCallsInFlightPerConnection = 64;

// The unary calls each connection (gRPC peer) has in flight, from their start
// until gRPC is done with their answer. An answer is done once it has gone out,
// so a client that starts calls and never reads their answers piles them up;
// past the limit its further calls are answered at once with an error, which
// gRPC sends without waiting for the client to read.
class ConnectionCalls {
  public:
    explicit ConnectionCalls(std::size_t limit_per_connection);

    // Counts a new call of connection; false (and not counted) when the
    // connection has as many calls in flight as it may.
    bool Start(const std::string& connection);
    // A counted call is over.
    void Done(const std::string& connection);
    std::size_t InFlight(const std::string& connection) const;

  private:
    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::map<std::string, std::size_t, std::less<>> in_flight_;
};

}  // namespace velorin::server
