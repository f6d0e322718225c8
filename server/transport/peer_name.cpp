/*
 * Turns a socket address into two strings: the peer name that matches a call's
 * ServerContext::peer(), and the address that shares are counted against. NameOfSocketPeer asks
 * the kernel for the address and passes it to NameOfPeer, which picks the IPv4 or IPv6 form.
 * Nothing is kept between calls, and an unsupported family gives an empty result.
 */
#include "server/transport/peer_name.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include <fmt/core.h>

namespace velorin::server {

namespace {

bool IsV4Mapped(const in6_addr& address) {
    static constexpr unsigned char kPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(address.s6_addr, kPrefix, sizeof(kPrefix)) == 0;
}

PeerName NameOfV4(const in_addr& address, std::uint16_t port) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, text, sizeof(text));
    return {fmt::format("ipv4:{}:{}", text, port), text};
}

}  // namespace

std::optional<PeerName> NameOfPeer(const sockaddr* address, socklen_t length) {
    // The length is checked before the cast, so a truncated address is never read past its end.
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return NameOfV4(v4->sin_addr, ntohs(v4->sin_port));
    }
    if (address->sa_family != AF_INET6 || length < static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        return std::nullopt;
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    const std::uint16_t port = ntohs(v6->sin6_port);
    if (IsV4Mapped(v6->sin6_addr)) {
        in_addr v4{};
        std::memcpy(&v4, &v6->sin6_addr.s6_addr[12], sizeof(v4));
        return NameOfV4(v4, port);
    }
    char text[INET6_ADDRSTRLEN] = "";
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text));
    // gRPC writes the host and port as a URI's path: the brackets, and the
    // percent sign before a scope, are escaped.
    const std::string scope =
        v6->sin6_scope_id != 0 ? fmt::format("%25{}", v6->sin6_scope_id) : std::string();
    PeerName name{fmt::format("ipv6:%5B{}{}%5D:{}", text, scope, port), ""};
    // Masked like the others, ::1 would become "::/64", so the loopback keeps its full address.
    if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) {
        name.address = text;
        return name;
    }
    in6_addr network = v6->sin6_addr;
    // Clearing the last 8 of 16 bytes turns 2001:db8:1:2:3:4:5:6 into 2001:db8:1:2::, written with
    // "/64".
    std::memset(&network.s6_addr[8], 0, 8);
    char network_text[INET6_ADDRSTRLEN] = "";
    inet_ntop(AF_INET6, &network, network_text, sizeof(network_text));
    name.address = fmt::format("{}/64", network_text);
    return name;
}

std::optional<PeerName> NameOfSocketPeer(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return std::nullopt;
    }
    return NameOfPeer(reinterpret_cast<const sockaddr*>(&address), length);
}

}  // namespace velorin::server
