#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>
#include <string>

namespace vessa {

// Seconds since construction, counted in 100-nanosecond ticks of a clock that
// never jumps back (a wall-clock change must not give a negative frame time).
class FrameClock {
  public:
    double GetSeconds() const {
        using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
        const auto ticks =
            std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now() - start_);
        return static_cast<double>(ticks.count()) / 10'000'000.0;
    }

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A frame rate as window titles show it: printf's "%f", six decimals ("inf"
// for a frame of no duration).
std::string FormatFrameRate(double frames_per_second);

}  // namespace vessa
