#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::server {

// Holds back lines that repeat: of one kind of line (its text with the digits
// left out, so that counters and addresses do not make lines differ) at most
// `burst` go out per window; the rest are counted, and said in one line once
// the window is over.
class RepeatLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    RepeatLimiter(std::size_t burst, Clock::duration window);

    // True when a line of this text may go out at now.
    bool Allow(std::string_view text, Clock::time_point now);
    // For each kind whose window is over with lines held back, a line that says
    // how many; the kinds whose window is over are forgotten.
    std::vector<std::string> Expire(Clock::time_point now);

  private:
    struct Kind {
        Clock::time_point start;
        std::size_t passed = 0;
        std::uint64_t held = 0;
        std::string example;
    };

    const std::size_t burst_;
    const Clock::duration window_;
    std::map<std::string, Kind, std::less<>> kinds_;
};

}  // namespace velorin::server
