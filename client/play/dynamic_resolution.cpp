#include "client/play/dynamic_resolution.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velorin {

namespace {

// Slower than this share of the target lowers the scale...
constexpr double kSlowShare = 1.15;
// ...faster than this share, for a second, raises it.
constexpr double kFastShare = 0.75;
// A raise is made only when the frame time it is expected to bring stays
// below this share of the target.
constexpr double kRaiseWithin = 0.9;
constexpr double kRaiseStep = 1.15;
// Lowering aims a little below the target, so that one step is enough.
constexpr double kLowerMargin = 0.95;
// Frames at a scale before slow frames may lower it, and the time fast frames
// must last before they may raise it.
constexpr std::size_t kFramesBeforeLowering = 3;
constexpr double kSecondsBeforeRaising = 1.0;
constexpr std::size_t kFramesBeforeRaising = 10;
constexpr double kSmoothing = 0.1;

double Median(const std::deque<double>& times, std::size_t last) {
    std::vector<double> recent(times.end() - static_cast<std::ptrdiff_t>(last), times.end());
    std::nth_element(recent.begin(), recent.begin() + recent.size() / 2, recent.end());
    return recent[recent.size() / 2];
}

}  // namespace

DynamicResolution::DynamicResolution(double target_frames_per_second)
    : target_seconds_(target_frames_per_second > 0.0 ? 1.0 / target_frames_per_second : 0.0) {}

double DynamicResolution::FramesPerSecond() const {
    return smoothed_seconds_ > 0.0 ? 1.0 / smoothed_seconds_ : 0.0;
}

void DynamicResolution::Change(double scale) {
    scale_ = scale;
    at_scale_.clear();
    seen_at_scale_ = 0.0;
    skip_next_ = true;
}

double DynamicResolution::Next(double frame_seconds, double floor) {
    // A frame time that is no time at all, or not a number, tells nothing.
    if (!(frame_seconds > 0.0) || !std::isfinite(frame_seconds)) return scale_;
    smoothed_seconds_ = smoothed_seconds_ > 0.0
                            ? smoothed_seconds_ + kSmoothing * (frame_seconds - smoothed_seconds_)
                            : frame_seconds;
    floor = std::clamp(floor, 1e-3, 1.0);
    if (!IsOn()) return scale_;
    if (scale_ < floor) {
        Change(floor);
        return scale_;
    }
    if (skip_next_) {
        skip_next_ = false;
        return scale_;
    }
    at_scale_.push_back(frame_seconds);
    seen_at_scale_ += frame_seconds;

    if (at_scale_.size() >= kFramesBeforeLowering) {
        const double recent = Median(at_scale_, kFramesBeforeLowering);
        if (recent > target_seconds_ * kSlowShare && scale_ > floor) {
            const double wanted = scale_ * std::sqrt(target_seconds_ / recent) * kLowerMargin;
            Change(std::max(floor, wanted));
            return scale_;
        }
    }
    if (seen_at_scale_ >= kSecondsBeforeRaising && at_scale_.size() >= kFramesBeforeRaising &&
        scale_ < 1.0) {
        const double typical = Median(at_scale_, at_scale_.size());
        const double raised = std::min(1.0, scale_ * kRaiseStep);
        const double expected = typical * (raised / scale_) * (raised / scale_);
        if (typical < target_seconds_ * kFastShare && expected < target_seconds_ * kRaiseWithin) {
            Change(raised);
            return scale_;
        }
    }
    // Only the last second or so counts toward the next decision.
    while (at_scale_.size() > kFramesBeforeRaising && seen_at_scale_ > kSecondsBeforeRaising) {
        seen_at_scale_ -= at_scale_.front();
        at_scale_.pop_front();
    }
    return scale_;
}

}  // namespace velorin
