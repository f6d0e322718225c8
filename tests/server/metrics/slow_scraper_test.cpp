// A scraper that reads its answer one byte a second holds nothing of the
// server's: the world ticks on, players play and other scrapers are served.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "server/game_server.h"
#include "tests/client/test_log.h"
#include "tests/server/metrics/prometheus_text.h"
#include "tests/server/server_test_util.h"

namespace velorin::server {
namespace {

// Asks for the metrics with the smallest receive buffer the system gives, then
// reads one byte a second until it is told to stop.
class SlowScraper {
  public:
    explicit SlowScraper(int port) : socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const int smallest = 1;
        setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof(smallest));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        const std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        connected_ = connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0 &&
                     send(socket_, request.data(), request.size(), MSG_NOSIGNAL) ==
                         static_cast<ssize_t>(request.size());
        reader_ = std::thread([this] {
            char byte = 0;
            while (!stop_ && read(socket_, &byte, 1) == 1) {
                ++read_;
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        });
    }
    ~SlowScraper() {
        stop_ = true;
        shutdown(socket_, SHUT_RDWR);
        reader_.join();
        close(socket_);
    }

    bool Connected() const { return connected_; }
    int BytesRead() const { return read_; }

  private:
    int socket_;
    bool connected_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> read_{0};
    std::thread reader_;
};

TEST(SlowScraperTest, HoldsNothingUp) {
    test::CapturedLog log;
    GameServerOptions options;
    options.address = "127.0.0.1:0";
    options.metrics_address = "127.0.0.1:0";
    GameServer server(test::SmallWorld(), options, log.Logger());
    const auto ticks = [&server] {
        return test::ParsePrometheusText(test::Scrape(server.MetricsPort()))
            .samples.at("velorin_tick_duration_seconds_count");
    };

    const SlowScraper slow(server.MetricsPort());
    ASSERT_TRUE(slow.Connected());
    ASSERT_TRUE(test::WaitUntil([&slow] { return slow.BytesRead() >= 1; }));
    const double ticked = ticks();
    // Two seconds of ticks, and a player's character, while the slow scraper
    // has had a byte or two of its answer.
    EXPECT_TRUE(test::WaitUntil([&] { return ticks() >= ticked + 60; }));
    auto stub = proto::VelorinService::NewStub(grpc::CreateChannel(
        "127.0.0.1:" + std::to_string(server.Port()), grpc::InsecureChannelCredentials()));
    grpc::ClientContext context;
    proto::CreateCharacterResponse response;
    EXPECT_TRUE(stub->CreateCharacter(&context, test::MakeCreateRequest("zoe"), &response).ok());
    EXPECT_EQ(test::ParsePrometheusText(test::Scrape(server.MetricsPort()))
                  .samples.at("velorin_joins_total"),
              1.0);
    EXPECT_LT(slow.BytesRead(), 100);
}

}  // namespace
}  // namespace velorin::server
