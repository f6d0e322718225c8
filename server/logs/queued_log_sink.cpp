/*
 * Moves log lines from the threads that log to one writer thread through a queue bounded in bytes.
 * sink_it_ filters repeats, formats and enqueues; WriterLoop takes lines out and writes them, and
 * about once a second adds the counts of held-back lines. The base class's mutex_ guards the
 * limiter and the formatter, queue_mutex_ the queue and the closing state. Where both are held,
 * mutex_ is taken first, so the writer must let go of queue_mutex_ before it calls SayHeldBack.
 */
#include "server/logs/queued_log_sink.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/core.h>

namespace velorin::server {

namespace {

using Clock = std::chrono::steady_clock;

// A few lines of a kind every ten seconds.
constexpr std::size_t kRepeatBurst = 5;
// Writes of at most this size do not block once poll says there is room (a
// pipe's atomic write size).
constexpr std::size_t kChunk = 4096;

}  // namespace

// writer_ is the last member declared, so the thread starts when all it uses is already built.
QueuedLogSink::QueuedLogSink(int descriptor, std::size_t most_queued_bytes,
                             std::chrono::steady_clock::duration repeat_window)
    : descriptor_(descriptor),
      most_queued_bytes_(most_queued_bytes),
      limiter_(kRepeatBurst, repeat_window),
      writer_([this] { WriterLoop(); }) {}

QueuedLogSink::~QueuedLogSink() {
    Close(std::chrono::milliseconds(500));
}

// Only the first call sets the time limit; a later one, such as the destructor's, finds the writer
// joined and returns.
void QueuedLogSink::Close(std::chrono::milliseconds limit) {
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        if (!closing_) {
            closing_ = true;
            give_up_at_ = Clock::now() + limit;
        }
    }
    queue_changed_.notify_all();
    if (writer_.joinable()) {
        writer_.join();
    }
}

std::uint64_t QueuedLogSink::Dropped() const {
    return counts_.dropped.Get();
}

void QueuedLogSink::sink_it_(const spdlog::details::log_msg& message) {
    const std::string_view text(message.payload.data(), message.payload.size());
    if (!limiter_.Allow(text, Clock::now())) {
        counts_.held_back.Add();
        return;
    }
    spdlog::memory_buf_t formatted;
    formatter_->format(message, formatted);
    Enqueue(fmt::to_string(formatted));
}

void QueuedLogSink::Enqueue(std::string line) {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    // At a limit of 1048576 with 1048500 bytes waiting, a line of 76 bytes still fits and one of
    // 77 is dropped.
    if (closing_ || queued_bytes_ + line.size() > most_queued_bytes_) {
        counts_.dropped.Add();
        ++unsaid_dropped_;
        return;
    }
    // The notice goes just ahead of the first line that fits again.
    if (unsaid_dropped_ > 0) {
        std::string said = fmt::format(
            "[warning] {} log lines were dropped: the output was not taken fast enough\n",
            unsaid_dropped_);
        queued_bytes_ += said.size();
        queue_.push_back(std::move(said));
        unsaid_dropped_ = 0;
    }
    queued_bytes_ += line.size();
    queue_.push_back(std::move(line));
    queue_changed_.notify_one();
}

void QueuedLogSink::SayHeldBack() {
    std::vector<std::string> said;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        said = limiter_.Expire(Clock::now());
    }
    for (auto& text : said) {
        // Enqueued directly rather than logged, so the limiter cannot hold back its own notice.
        spdlog::details::log_msg message("", spdlog::level::warn, text);
        spdlog::memory_buf_t formatted;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            formatter_->format(message, formatted);
        }
        Enqueue(fmt::to_string(formatted));
    }
}

void QueuedLogSink::WriterLoop() {
    auto next_sweep = Clock::now() + std::chrono::seconds(1);
    std::unique_lock<std::mutex> lock(queue_mutex_);
    for (;;) {
        // Wakes by next_sweep even when nothing is logged, so counts are also said on a quiet log.
        queue_changed_.wait_until(lock, next_sweep, [this] { return closing_ || !queue_.empty(); });
        // Held-back lines are said on time even while lines keep coming: under
        // steady logging the queue is never empty.
        if (!closing_ && Clock::now() >= next_sweep) {
            lock.unlock();
            SayHeldBack();
            lock.lock();
            next_sweep = Clock::now() + std::chrono::seconds(1);
        }
        if (queue_.empty()) {
            if (closing_) {
                return;
            }
            continue;
        }
        std::string line = std::move(queue_.front());
        queue_.pop_front();
        queued_bytes_ -= line.size();
        // Unlocked while writing so that logging threads do not wait for the output, and because
        // Write takes queue_mutex_ itself.
        lock.unlock();
        const bool written = Write(line);
        lock.lock();
        if (!written) {
            // Given up (closing) or the output is gone: what waits is lost.
            counts_.dropped.Add(queue_.size() + 1);
            queue_.clear();
            queued_bytes_ = 0;
            // When the output broke without a close, the loop stays and counts later lines as
            // dropped.
            if (closing_) {
                return;
            }
        }
    }
}

bool QueuedLogSink::Write(const std::string& text) {
    if (broken_) {
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        {
            std::lock_guard<std::mutex> lock(queue_mutex_);
            if (closing_ && Clock::now() >= give_up_at_) {
                return false;
            }
        }
        pollfd room{descriptor_, POLLOUT, 0};
        // The wait is cut to 100 ms so that a stalled output still lets the loop see the give-up
        // time.
        if (poll(&room, 1, 100) <= 0) {
            continue;
        }
        if ((room.revents & (POLLERR | POLLNVAL)) != 0) {
            broken_ = true;
            return false;
        }
        // A write may take only part of the text: 10000 bytes go out as 4096, 4096 and 1808 at
        // best.
        const ssize_t written =
            write(descriptor_, text.data() + done, std::min(kChunk, text.size() - done));
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
            broken_ = true;
            return false;
        }
    }
    return true;
}

}  // namespace velorin::server
