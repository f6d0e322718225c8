#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>

namespace velorin::server {

// Who is at the other end of a connection, named the way every per-connection
// rule of the server names it.
struct PeerName {
    // As gRPC names the peer of a call (ServerContext::peer()), so that a call
    // is traced back to its connection: "ipv4:127.0.0.1:5555", an IPv6 peer
    // with its brackets escaped, "ipv6:%5B::1%5D:5555" (a scope as
    // "%25<index>"), and an IPv4 client of a dual-stack socket as the IPv4 it
    // is.
    std::string peer;
    // The source the shares of one address are counted against: the IPv4
    // address ("127.0.0.2": every loopback address is one of its own), or the
    // network of an IPv6 address (its first 64 bits, "2001:db8:1:2::/64", which
    // one subscriber usually has whole), the loopback "::1" alone.
    std::string address;
};

// The name of the peer at address; nothing for a family other than IPv4 and
// IPv6.
std::optional<PeerName> NameOfPeer(const sockaddr* address, socklen_t length);
// The name of the peer of a connected socket; nothing when fd is not one.
std::optional<PeerName> NameOfSocketPeer(int fd);

}  // namespace velorin::server
