#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/server_builder.h>

#include "server/transport/served_connections.h"

namespace velorin::server {

// The server's TCP listening sockets, and the thread that accepts connections
// on them and hands each to gRPC. Accepting here rather than in gRPC keeps the
// descriptor table from ever filling: a connection that would take one of the
// last descriptors (the process keeps kReservedDescriptors, or a sixteenth of
// its limit, for itself) is closed at once instead of being served, so a burst
// of connections costs the players who come after it nothing once it is over,
// and an accept that fails for any reason is tried again. The rules on each
// connection and address (ServedConnections) are applied as connections come
// and a few times a second.
//
// Only TCP: a character belongs to its client's connection, and clients on a
// Unix socket cannot be told apart.
class ConnectionListener {
  public:
    // Said about refused connections, at most once every few seconds.
    using Report = std::function<void(const std::string&)>;

    // Binds address, "HOST:PORT" (an IPv6 host in brackets; port 0 lets the
    // system choose), for the connections in served, which outlives the
    // listener. Throws std::runtime_error "could not listen on ADDRESS: WHY"
    // when it cannot.
    ConnectionListener(const std::string& address, ServedConnections& served, Report report);
    // Stops first.
    ~ConnectionListener();
    ConnectionListener(const ConnectionListener&) = delete;
    ConnectionListener& operator=(const ConnectionListener&) = delete;

    int Port() const { return port_; }
    // Connections served at once at most, under the current descriptor limit.
    int MostConnections() const;
    // Starts handing connections to acceptor.
    void Start(std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor);
    // Closes the listening sockets; connections handed over stay gRPC's.
    void Stop();

    std::uint64_t Refused() const { return refused_; }

  private:
    void AcceptLoop();
    void Accept(int listener);

    std::vector<int> listeners_;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    Report report_;
    std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor_;
    std::thread thread_;
    ServedConnections& served_;
    // Connections closed at once, in all and by why since the last report.
    std::atomic<std::uint64_t> refused_{0};
    std::uint64_t refused_descriptors_ = 0;
    std::map<std::string, std::uint64_t> refused_addresses_;
    std::uint64_t refused_since_report_ = 0;
    std::int64_t last_report_ = 0;
};

// The soft limit of open descriptors raised to the hard one; the limit in force.
int RaiseDescriptorLimit();

}  // namespace velorin::server
