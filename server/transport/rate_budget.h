#pragma once

#include <algorithm>
#include <chrono>

namespace velorin::server {

// A budget that comes back at a steady rate up to a most, starting full: each
// use spends from it, and a use it cannot pay for is refused. It bounds how
// often something may happen over any window, with a burst of `most`.
class RateBudget {
  public:
    using Clock = std::chrono::steady_clock;

    RateBudget(double per_second, double most, Clock::time_point now)
        : per_second_(per_second), most_(most), left_(most), time_(now) {}

    // Brings the budget up to now and spends amount; false, spending nothing,
    // when less than that is left.
    bool Spend(double amount, Clock::time_point now) {
        Refill(now);
        if (left_ < amount) {
            return false;
        }
        left_ -= amount;
        return true;
    }
    // Nothing left as of now.
    void Drain(Clock::time_point now) {
        Refill(now);
        left_ = 0.0;
    }

  private:
    void Refill(Clock::time_point now) {
        if (now > time_) {
            left_ = std::min(
                most_, left_ + per_second_ * std::chrono::duration<double>(now - time_).count());
            time_ = now;
        }
    }

    double per_second_;
    double most_;
    double left_;
    Clock::time_point time_;
};

}  // namespace velorin::server
