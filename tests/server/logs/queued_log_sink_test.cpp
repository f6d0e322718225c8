#include "server/logs/queued_log_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

namespace velorin::server {
namespace {

using namespace std::chrono_literals;

// A pipe of one page that a thread of the test drains slowly until told to
// hurry, keeping what it read.
class SlowReader {
  public:
    SlowReader() {
        EXPECT_EQ(pipe2(ends_, O_CLOEXEC), 0);
        fcntl(ends_[1], F_SETPIPE_SZ, 4096);
        fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        reader_ = std::thread([this] {
            char buffer[1024];
            while (!stop_) {
                const ssize_t got = read(ends_[0], buffer, sizeof buffer);
                if (got > 0) {
                    read_.append(buffer, static_cast<std::size_t>(got));
                }
                std::this_thread::sleep_for(hurry_ ? 1ms : 50ms);
            }
        });
    }
    ~SlowReader() {
        Stop();
        close(ends_[0]);
        close(ends_[1]);
    }
    int WriteEnd() const { return ends_[1]; }
    void Hurry() { hurry_ = true; }
    // What was read until now; reads no more.
    std::string Stop() {
        stop_ = true;
        if (reader_.joinable()) {
            reader_.join();
        }
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(ends_[0], buffer, sizeof buffer)) > 0) {
            read_.append(buffer, static_cast<std::size_t>(got));
        }
        return read_;
    }

  private:
    int ends_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> hurry_{false};
    std::string read_;
    std::thread reader_;
};

// Lines come faster than the output takes them, so the queue never empties
// while they come; the lines a repeat held back must be said once their
// window is over, in between, not only once the queue has drained.
TEST(QueuedLogSinkTest, HeldBackLinesAreSaidWhileTheQueueNeverEmpties) {
    SlowReader output;
    auto sink = std::make_shared<QueuedLogSink>(output.WriteEnd(), 1 << 20, 100ms);
    spdlog::logger logger("sink-test", sink);
    for (int i = 0; i < 8; ++i) {
        logger.warn("cut off peer #{}", i);
    }
    // Far more than the slow reader takes: a backlog that only grows.
    const std::string filler(90, '.');
    const auto until = std::chrono::steady_clock::now() + 2500ms;
    for (int letter = 0; std::chrono::steady_clock::now() < until; letter = (letter + 1) % 26) {
        logger.info("steady {} {}", static_cast<char>('a' + letter), filler);
        std::this_thread::sleep_for(5ms);
    }
    logger.info("last line");
    output.Hurry();
    sink->Close(10000ms);
    const std::string written = output.Stop();
    const std::size_t said =
        written.find("3 more lines like this one were held back: cut off peer #");
    ASSERT_NE(said, std::string::npos) << written.size() << " bytes read";
    EXPECT_NE(written.find("steady", said), std::string::npos)
        << "said only after the last line had been written";
    EXPECT_NE(written.find("last line"), std::string::npos);
}

}  // namespace
}  // namespace velorin::server
