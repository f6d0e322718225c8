#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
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

// Polls predicate until it holds or the time is up; returns its last value.
bool WaitUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace velorin::test
