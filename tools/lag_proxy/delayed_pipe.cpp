/*
 * Moves bytes one way between two sockets through a queue of timed chunks. ReadFrom stamps each
 * chunk with a release time and stops at the bound; WriteTo sends from the front, which makes room
 * to read again. After a full sink, WriteTo does nothing until SinkWritable is called. Hold and
 * Release keep the pipe's own count and the shared gauge in step.
 */
#include "tools/lag_proxy/delayed_pipe.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace velorin::tools {

namespace {

// Small enough that a connection starts with no big allocation, big enough that
// a bulk transfer takes few reads.
constexpr std::size_t kReadSize = 64 * 1024;

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

DelayedPipe::DelayedPipe(ReleaseSchedule schedule, std::size_t most_held, HeldBytesGauge& gauge)
    : schedule_(std::move(schedule)), most_held_(most_held), gauge_(gauge) {}

DelayedPipe::~DelayedPipe() {
    // The gauge outlives this pipe, so bytes never sent must be taken off its total.
    Release(held_);
}

bool DelayedPipe::ReadFrom(int source, Clock::time_point now) {
    while (WantsRead()) {
        // Read into a scratch buffer, and hold a string of just the bytes read:
        // a game sends many small messages, each its own chunk.
        std::array<char, kReadSize> scratch;
        // WantsRead guarantees room for at least one byte; a read of size zero would return 0 and
        // pass for the source's end.
        const ssize_t got = read(source, scratch.data(), std::min(kReadSize, most_held_ - held_));
        if (got < 0) {
            return errno == EINTR || WouldBlock(errno);
        }
        if (got == 0) {
            source_ended_ = true;
            return true;
        }
        std::string bytes(scratch.data(), static_cast<std::size_t>(got));
        Hold(bytes.size());
        chunks_.push_back(Chunk{schedule_.Next(now), std::move(bytes)});
    }
    return true;
}

bool DelayedPipe::WriteTo(int sink, Clock::time_point now) {
    // Only the front is tested, so a later chunk never overtakes an earlier one.
    while (!sink_full_ && !chunks_.empty() && chunks_.front().release <= now) {
        Chunk& chunk = chunks_.front();
        const ssize_t sent = send(sink, chunk.bytes.data() + chunk.written,
                                  chunk.bytes.size() - chunk.written, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (WouldBlock(errno)) {
                sink_full_ = true;
                return true;
            }
            return false;
        }
        chunk.written += static_cast<std::size_t>(sent);
        Release(static_cast<std::size_t>(sent));
        if (chunk.written == chunk.bytes.size()) {
            chunks_.pop_front();
        }
    }
    if (source_ended_ && chunks_.empty() && !sink_shut_) {
        // Set before the call, so the shutdown is tried only once.
        sink_shut_ = true;
        return shutdown(sink, SHUT_WR) == 0;
    }
    return true;
}

std::optional<DelayedPipe::Clock::time_point> DelayedPipe::NextRelease() const {
    if (sink_full_ || chunks_.empty()) {
        return std::nullopt;
    }
    return chunks_.front().release;
}

void DelayedPipe::Hold(std::size_t bytes) {
    held_ += bytes;
    gauge_.now += bytes;
    std::size_t peak = gauge_.peak_of_one_direction.load();
    // A failed exchange reloads peak, so the loop ends once this value is stored or another pipe
    // has recorded one at least as high.
    while (held_ > peak && !gauge_.peak_of_one_direction.compare_exchange_weak(peak, held_)) {
    }
}

void DelayedPipe::Release(std::size_t bytes) {
    held_ -= bytes;
    gauge_.now -= bytes;
}

}  // namespace velorin::tools
