/*
 * Checks how NameOfPeer turns a socket address into two strings: the peer, written as gRPC writes
 * it, and the address the server's rules count by. One parameterized test builds an IPv4 or IPv6
 * address from each row and compares both strings. A separate test covers a family that has
 * neither.
 */
#include "server/transport/peer_name.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/un.h>

#include <cstring>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace velorin::server {
namespace {

// A socket address, and the peer and address the server's rules know it by.
struct PeerCase {
    const char* name;
    friend void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }
    const char* ip;
    std::uint16_t port;
    std::uint32_t scope;
    const char* peer;
    const char* address;
};

class PeerNameTest : public testing::TestWithParam<PeerCase> {};

TEST_P(PeerNameTest, NamesThePeerAsGrpcDoesAndItsAddress) {
    const PeerCase& c = GetParam();
    // Large enough and aligned for either family, and zeroed so that fields not set below are 0.
    sockaddr_storage storage{};
    socklen_t length = 0;
    // Only IPv6 text holds a colon, so the mapped IPv4 row is also passed as an IPv6 address.
    if (std::strchr(c.ip, ':') != nullptr) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(c.port);
        v6.sin6_scope_id = c.scope;
        ASSERT_EQ(inet_pton(AF_INET6, c.ip, &v6.sin6_addr), 1);
        length = sizeof(v6);
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(c.port);
        ASSERT_EQ(inet_pton(AF_INET, c.ip, &v4.sin_addr), 1);
        length = sizeof(v4);
    }
    const std::optional<PeerName> name =
        NameOfPeer(reinterpret_cast<const sockaddr*>(&storage), length);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->peer, c.peer);
    EXPECT_EQ(name->address, c.address);
}

// In the peer, %5B and %5D are the brackets and %25 the percent sign before the scope, so scope 2
// reads %252. The address drops the scope and keeps the first 64 bits, except for loopback.
INSTANTIATE_TEST_SUITE_P(
    Peers, PeerNameTest,
    testing::Values(
        PeerCase{"Ipv4", "127.0.0.2", 5555, 0, "ipv4:127.0.0.2:5555", "127.0.0.2"},
        PeerCase{"Ipv6Loopback", "::1", 5555, 0, "ipv6:%5B::1%5D:5555", "::1"},
        PeerCase{"MappedIpv4", "::ffff:10.1.2.3", 80, 0, "ipv4:10.1.2.3:80", "10.1.2.3"},
        PeerCase{"Ipv6ByItsNetwork", "2001:db8:1:2:3:4:5:6", 443, 0,
                 "ipv6:%5B2001:db8:1:2:3:4:5:6%5D:443", "2001:db8:1:2::/64"},
        PeerCase{"Ipv6WithAScope", "fe80::1", 7, 2, "ipv6:%5Bfe80::1%252%5D:7", "fe80::/64"}),
    test::CaseName());

TEST(PeerNameTest, AnotherFamilyHasNoName) {
    sockaddr_un unix_address{};
    unix_address.sun_family = AF_UNIX;
    EXPECT_FALSE(NameOfPeer(reinterpret_cast<const sockaddr*>(&unix_address), sizeof(unix_address))
                     .has_value());
}

}  // namespace
}  // namespace velorin::server
