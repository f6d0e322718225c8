#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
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
// and an accept that fails for any reason is tried again. A connection whose
// peer stops reading is closed after a couple of seconds (ServedConnections).
//
// Only TCP: a character belongs to its client's connection, and clients on a
// Unix socket cannot be told apart.
class ConnectionListener {
  public:
    // Said about refused connections, at most once every few seconds.
    using Report = std::function<void(const std::string&)>;

    // Binds address, "HOST:PORT" (an IPv6 host in brackets; port 0 lets the
    // system choose). Throws std::runtime_error "could not listen on ADDRESS:
    // WHY" when it cannot.
    ConnectionListener(const std::string& address, Report report);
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
    // Cuts off the connection of peer (as gRPC names it); false when there is none.
    bool Close(const std::string& peer) { return served_.Close(peer); }

  private:
    void AcceptLoop();
    void Accept(int listener);

    std::vector<int> listeners_;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    Report report_;
    std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor_;
    std::thread thread_;
    std::atomic<std::uint64_t> refused_{0};
    ServedConnections served_;
    std::uint64_t reported_refused_ = 0;
    std::int64_t last_report_ = 0;
};

// The soft limit of open descriptors raised to the hard one; the limit in force.
int RaiseDescriptorLimit();

}  // namespace velorin::server
