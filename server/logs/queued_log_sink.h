#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <spdlog/sinks/base_sink.h>

#include "server/logs/repeat_limiter.h"
#include "server/metrics/relaxed_counter.h"

namespace velorin::server {

// What the log did not write as it was asked to: lines held back as repeats
// (each said later in a count) and lines dropped.
struct LogCounts {
    RelaxedCounter held_back;
    RelaxedCounter dropped;
};

// A log sink that never makes its callers wait: lines go into a bounded queue
// that a thread of its own writes to a file descriptor (standard output, say,
// which may be a pipe that nobody reads). When the queue is full a line is
// dropped and counted, and the count is said once there is room again. Lines
// that repeat are held back by a RepeatLimiter (a few of a kind per window).
class QueuedLogSink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    // repeat_window: the RepeatLimiter's window.
    explicit QueuedLogSink(
        int descriptor, std::size_t most_queued_bytes = 1 << 20,
        std::chrono::steady_clock::duration repeat_window = std::chrono::seconds(10));
    // Closes, giving what waits a moment to be written.
    ~QueuedLogSink() override;

    // Writes what waits for at most limit, then stops the writer; lines logged
    // afterwards are dropped.
    void Close(std::chrono::milliseconds limit);
    // Lines dropped because the queue was full or the output gone, in all.
    std::uint64_t Dropped() const;
    // The lines held back and dropped, readable from any thread without a lock.
    const LogCounts& Counts() const { return counts_; }

  protected:
    void sink_it_(const spdlog::details::log_msg& message) override;
    void flush_() override {}

  private:
    void Enqueue(std::string line);
    void WriterLoop();
    // Writes text whole unless the writer is told to give up first.
    bool Write(const std::string& text);
    void SayHeldBack();

    const int descriptor_;
    const std::size_t most_queued_bytes_;
    RepeatLimiter limiter_;
    mutable std::mutex queue_mutex_;
    std::condition_variable queue_changed_;
    std::deque<std::string> queue_;
    std::size_t queued_bytes_ = 0;
    LogCounts counts_;
    std::uint64_t unsaid_dropped_ = 0;
    bool closing_ = false;
    std::chrono::steady_clock::time_point give_up_at_ =
        std::chrono::steady_clock::time_point::max();
    bool broken_ = false;
    std::thread writer_;
};

}  // namespace velorin::server
