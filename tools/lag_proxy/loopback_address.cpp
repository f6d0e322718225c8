/*
 * Converts between "HOST:PORT" text and a socket address, accepting only numeric loopback hosts.
 * Parsing settles the host, then that it is loopback, then the port, so the first of these to fail
 * decides the message. The address family stored on the way selects the IPv4 or IPv6 layout in
 * Text and Port.
 */
#include "tools/lag_proxy/loopback_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <stdexcept>

#include "server/command_line.h"

namespace velorin::tools {

namespace {

int ParsePort(const std::string& text, const std::string& port, const std::string& role,
              bool port_zero_allowed) {
    const auto value = server::ParseNumber(port);
    const int lowest = port_zero_allowed ? 0 : 1;
    // ParseNumber takes "1e3" or " 80"; a port is written as plain digits.
    const bool digits = !port.empty() && port.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || !value || *value < lowest || *value > 65535) {
        throw std::invalid_argument(role + " \"" + text + "\" needs a port from " +
                                    std::to_string(lowest) + " to 65535");
    }
    return static_cast<int>(*value);
}

}  // namespace

std::string LoopbackAddress::Text() const {
    char host[INET6_ADDRSTRLEN] = {};
    if (Family() == AF_INET6) {
        const auto& ip6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &ip6.sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(Port());
    }
    const auto& ip4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &ip4.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(Port());
}

int LoopbackAddress::Port() const {
    if (Family() == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

LoopbackAddress ParseLoopbackAddress(const std::string& text, const std::string& role,
                                     bool port_zero_allowed) {
    // The last colon is the one before the port, as an IPv6 host has its own: "[::1]:80" splits
    // into "[::1]" and "80".
    const auto colon = text.rfind(':');
    const std::string not_an_address =
        role + " \"" + text + "\" is not 127.0.0.1:PORT or [::1]:PORT (a numeric loopback host)";
    if (colon == std::string::npos) {
        throw std::invalid_argument(not_an_address);
    }
    std::string host = text.substr(0, colon);
    // Brackets alone choose IPv6. Without them "::1:80" gives the host "::1", which then fails as
    // an IPv4 literal.
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (bracketed) {
        host = host.substr(1, host.size() - 2);
    }
    LoopbackAddress result;
    bool loopback = false;
    if (bracketed) {
        auto& ip6 = reinterpret_cast<sockaddr_in6&>(result.address);
        // inet_pton reads literals only and looks up no names, so "localhost" is refused in either
        // branch.
        if (inet_pton(AF_INET6, host.c_str(), &ip6.sin6_addr) != 1) {
            throw std::invalid_argument(not_an_address);
        }
        ip6.sin6_family = AF_INET6;
        result.length = sizeof ip6;
        loopback = IN6_IS_ADDR_LOOPBACK(&ip6.sin6_addr);
    } else {
        auto& ip4 = reinterpret_cast<sockaddr_in&>(result.address);
        if (inet_pton(AF_INET, host.c_str(), &ip4.sin_addr) != 1) {
            throw std::invalid_argument(not_an_address);
        }
        ip4.sin_family = AF_INET;
        result.length = sizeof ip4;
        loopback = (ntohl(ip4.sin_addr.s_addr) >> 24) == 127;
    }
    if (!loopback) {
        throw std::invalid_argument(role + " \"" + text +
                                    "\" is not on loopback: the lag proxy only listens on and "
                                    "connects to 127.0.0.0/8 or ::1");
    }
    const int port = ParsePort(text, text.substr(colon + 1), role, port_zero_allowed);
    if (bracketed) {
        reinterpret_cast<sockaddr_in6&>(result.address).sin6_port = htons(port);
    } else {
        reinterpret_cast<sockaddr_in&>(result.address).sin_port = htons(port);
    }
    return result;
}

}  // namespace velorin::tools
