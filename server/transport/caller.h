#pragma once

#include <cstdint>
#include <string>

namespace velorin::server {

// Who makes a call: the connection it came on, as the server's transport knows
// it. Every per-connection and per-address rule goes by this.
struct Caller {
    // Never the same for two connections; 0 for a connection the server does
    // not know (one it has already closed).
    std::uint64_t id = 0;
    // The connection as the game names its owner, its peer and its number:
    // "ipv4:127.0.0.1:5555 #12". A later connection from the same address and
    // port is another connection.
    std::string connection;
    // As gRPC names the peer.
    std::string peer;
    // What the shares of one address are counted against (PeerName::address).
    std::string address;
    // The connection's round trip in seconds, as the kernel last measured it
    // (0 before it did).
    double round_trip = 0.0;

    bool Known() const { return id != 0; }
};

// Tells who is behind the gRPC peer of a call.
class CallerDirectory {
  public:
    // The caller behind peer (ServerContext::peer()). playing: the call is a
    // player's (a character made, a report, an update stream), which keeps its
    // connection from being closed for playing nothing.
    virtual Caller Identify(const std::string& peer, bool playing) = 0;

  protected:
    ~CallerDirectory() = default;
};

}  // namespace velorin::server
