#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "tools/lag_proxy/release_schedule.h"

namespace velorin::tools {

// The bytes the proxy holds, over all its connections, and the most that one
// direction of one connection has held at once, for watching the bound.
struct HeldBytesGauge {
    std::atomic<std::size_t> now{0};
    std::atomic<std::size_t> peak_of_one_direction{0};
};

// One direction of a proxied connection: reads what the source socket sends,
// holds each chunk until its release time, then writes it to the sink socket,
// and passes the source's end on (shutdown for writing) once all it sent has
// gone. Both sockets are non-blocking; the owner polls them.
class DelayedPipe {
  public:
    using Clock = ReleaseSchedule::Clock;

    DelayedPipe(ReleaseSchedule schedule, std::size_t most_held, HeldBytesGauge& gauge);
    ~DelayedPipe();
    DelayedPipe(const DelayedPipe&) = delete;
    DelayedPipe& operator=(const DelayedPipe&) = delete;

    // Reads what source has, up to the room left under the bound. False when
    // the source failed (a reset): the connection is over.
    bool ReadFrom(int source, Clock::time_point now);
    // Writes the chunks due by now, and the end after the last of them. False
    // when the sink failed.
    bool WriteTo(int sink, Clock::time_point now);
    // The sink said it takes more again.
    void SinkWritable() { sink_full_ = false; }

    // The source may be read: it has not ended and the bound leaves room.
    bool WantsRead() const { return !source_ended_ && held_ < most_held_; }
    // The sink took less than was due; the owner waits until it is writable.
    bool WaitsForSink() const { return sink_full_; }
    // When WriteTo next has something to do, if it waits for time alone.
    std::optional<Clock::time_point> NextRelease() const;
    // The source ended and everything, the end included, reached the sink.
    bool Finished() const { return sink_shut_; }

  private:
    struct Chunk {
        Clock::time_point release;
        std::string bytes;
        std::size_t written = 0;
    };

    void Hold(std::size_t bytes);
    void Release(std::size_t bytes);

    ReleaseSchedule schedule_;
    const std::size_t most_held_;
    HeldBytesGauge& gauge_;
    std::deque<Chunk> chunks_;
    std::size_t held_ = 0;
    bool source_ended_ = false;
    bool sink_full_ = false;
    bool sink_shut_ = false;
};

}  // namespace velorin::tools
