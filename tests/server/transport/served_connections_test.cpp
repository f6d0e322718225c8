// The served connections' counts, on connections to a loopback listener that
// the test accepts and closes itself, as gRPC would, at times of its own.
#include "server/transport/served_connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velorin::server {
namespace {

using Clock = ServedConnections::Clock;

class ServedConnectionsTest : public testing::Test {
  protected:
    ServedConnectionsTest()
        : listener_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        socklen_t length = sizeof(address);
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(listen(listener_, 8), 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        to_ = address;
    }
    ~ServedConnectionsTest() override {
        for (const int client : clients_) {
            close(client);
        }
        close(listener_);
    }

    // A client's connection, accepted at at.
    ServedConnections::Accepted AcceptAt(Clock::time_point at) {
        const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&to_), sizeof(to_)), 0);
        clients_.push_back(client);
        return served_.Accept(listener_, 1 << 20, at);
    }
    void CheckAt(Clock::time_point at) {
        served_.Check(at, {}, [](const std::string&, const std::string&) {});
    }

    ServedConnections served_{ConnectionLimits{}};
    const int listener_;
    sockaddr_in to_{};
    std::vector<int> clients_;
};

// gRPC closes a connection that has not finished its greeting within the
// greeting time; the rules see it closed and count it, and only it.
TEST_F(ServedConnectionsTest, ConnectionsClosedUngreetedAfterTheGreetingTimeAreCounted) {
    const auto start = Clock::now();
    const auto ungreeted = AcceptAt(start);
    const auto hung_up = AcceptAt(start);
    const auto greeted = AcceptAt(start);
    ASSERT_GE(ungreeted.fd, 0);
    ASSERT_GE(hung_up.fd, 0);
    ASSERT_GE(greeted.fd, 0);
    EXPECT_EQ(served_.Counts().open.Get(), 3);
    served_.Identify(greeted.peer, false, start);
    // Closed a second in: its client went before the greeting time was over.
    close(hung_up.fd);
    CheckAt(start + std::chrono::seconds(1));
    close(ungreeted.fd);
    close(greeted.fd);
    CheckAt(start + ConnectionLimits{}.greeting + std::chrono::milliseconds(250));
    EXPECT_EQ(served_.Counts().CutOffs(CutOffCause::kGreetingTimeout), 1u);
    EXPECT_EQ(served_.Counts().open.Get(), 0);
}

}  // namespace
}  // namespace velorin::server
