#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include <grpcpp/support/server_callback.h>

namespace velorin::server {

// The unary calls each connection (gRPC peer) has in flight, from their start
// until gRPC is done with them. A call is done once its answer has gone out,
// so a client that starts calls and never reads their answers piles them up;
// past the limit its further calls are answered at once with an error, which
// gRPC sends without waiting for the client to read.
class ConnectionCalls {
  public:
    explicit ConnectionCalls(std::size_t limit_per_connection);

    // A reactor for a new call of connection, counted until gRPC is done with
    // it; nullptr when the connection has as many calls in flight as it may.
    grpc::ServerUnaryReactor* Start(const std::string& connection);
    std::size_t InFlight(const std::string& connection) const;

  private:
    class Reactor;
    void Done(const std::string& connection);

    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::map<std::string, std::size_t, std::less<>> in_flight_;
};

}  // namespace velorin::server
