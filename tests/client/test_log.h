#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/logger.h"

namespace velorin::test {

// The lines the process-wide logger buffered after this object was made.
class LogMark {
  public:
    LogMark();
    std::vector<vessa::LogLine> Lines() const;
    // Lines whose text is exactly text.
    std::size_t Count(const std::string& text) const;
    // Lines whose text starts with prefix.
    std::vector<vessa::LogLine> StartingWith(const std::string& prefix) const;

  private:
    std::size_t start_;
};

// Holds up, inside the logging call, the first thread that logs a line starting
// with prefix, until the hold time is up, so that a test can tell whether
// another thread waits for that one. Sits on the process-wide logger for its
// lifetime: make it before, and destroy it after, the threads of the test that log.
class LogGate {
  public:
    LogGate(const std::string& prefix, std::chrono::milliseconds hold);
    ~LogGate();
    LogGate(const LogGate&) = delete;
    LogGate& operator=(const LogGate&) = delete;

    // A thread logged the line and went on after the hold.
    bool Passed() const;

  private:
    class Sink;
    std::shared_ptr<Sink> sink_;
};

// Polls predicate until it holds or the time is up; returns its last value.
bool WaitUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace velorin::test
