#include "client/play/dynamic_resolution.h"

#include <algorithm>
#include <cmath>
#include <utility>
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
// A frame more than this many times the typical recent frame is a hitch; up
// to kHitchesIgnored of them in a row are left out, the ones after count.
constexpr double kHitchFactor = 3.0;
constexpr int kHitchesIgnored = 2;
constexpr std::size_t kRecentFrames = 15;
// A lowering helped when it saved at least this share of the time that
// drawing fewer pixels should have saved.
constexpr double kHelpedShare = 0.3;
// After a useless lowering, frames must become this much slower before the
// scale is lowered again.
constexpr double kSlowerAgain = 1.2;
// The span of time the frame rate is counted over.
constexpr double kRateSeconds = 1.0;

double Median(const std::deque<double>& times, std::size_t last) {
    std::vector<double> recent(times.end() - static_cast<std::ptrdiff_t>(last), times.end());
    std::nth_element(recent.begin(), recent.begin() + recent.size() / 2, recent.end());
    return recent[recent.size() / 2];
}

}  // namespace

DynamicResolution::DynamicResolution(double target_frames_per_second)
    : target_seconds_(target_frames_per_second > 0.0 ? 1.0 / target_frames_per_second : 0.0) {}

double DynamicResolution::FramesPerSecond() const {
    return rate_seconds_ > 0.0 ? static_cast<double>(rate_frames_.size()) / rate_seconds_ : 0.0;
}

void DynamicResolution::CountForRate(double frame_seconds) {
    rate_frames_.push_back(frame_seconds);
    rate_seconds_ += frame_seconds;
    // The oldest frame goes once the others alone cover the span.
    while (rate_frames_.size() > 1 && rate_seconds_ - rate_frames_.front() >= kRateSeconds) {
        rate_seconds_ -= rate_frames_.front();
        rate_frames_.pop_front();
    }
}

bool DynamicResolution::IsHitch(double frame_seconds) {
    const bool long_frame = recent_.size() >= kFramesBeforeLowering &&
                            frame_seconds > kHitchFactor * Median(recent_, recent_.size());
    if (long_frame && hitches_in_a_row_ < kHitchesIgnored) {
        ++hitches_in_a_row_;
        return true;
    }
    if (!long_frame) hitches_in_a_row_ = 0;
    recent_.push_back(frame_seconds);
    if (recent_.size() > kRecentFrames) recent_.pop_front();
    return false;
}

void DynamicResolution::Change(double scale) {
    scale_ = scale;
    at_scale_.clear();
    seen_at_scale_ = 0.0;
    skip_next_ = true;
}

bool DynamicResolution::UndoUselessLowering() {
    if (!lowering_ || at_scale_.size() < kFramesBeforeLowering) return false;
    const Lowering lowering = *std::exchange(lowering_, std::nullopt);
    const double now = Median(at_scale_, kFramesBeforeLowering);
    const double pixels = (scale_ / lowering.scale) * (scale_ / lowering.scale);
    const double should_save = lowering.seconds * (1.0 - pixels);
    if (lowering.seconds - now >= kHelpedShare * should_save) return false;
    useless_lowering_seconds_ = std::max(now, lowering.seconds);
    Change(lowering.scale);
    return true;
}

bool DynamicResolution::Lower(double floor) {
    if (at_scale_.size() < kFramesBeforeLowering || scale_ <= floor) return false;
    const double recent = Median(at_scale_, kFramesBeforeLowering);
    if (recent <= target_seconds_ * kSlowShare) return false;
    if (recent <= useless_lowering_seconds_ * kSlowerAgain) return false;
    const double wanted = scale_ * std::sqrt(target_seconds_ / recent) * kLowerMargin;
    lowering_ = Lowering{scale_, recent};
    useless_lowering_seconds_ = 0.0;
    Change(std::max(floor, wanted));
    return true;
}

bool DynamicResolution::Raise() {
    if (seen_at_scale_ < kSecondsBeforeRaising || at_scale_.size() < kFramesBeforeRaising ||
        scale_ >= 1.0) {
        return false;
    }
    const double typical = Median(at_scale_, at_scale_.size());
    const double raised = std::min(1.0, scale_ * kRaiseStep);
    const double expected = typical * (raised / scale_) * (raised / scale_);
    if (typical >= target_seconds_ * kFastShare || expected >= target_seconds_ * kRaiseWithin) {
        return false;
    }
    useless_lowering_seconds_ = 0.0;
    Change(raised);
    return true;
}

double DynamicResolution::Next(double frame_seconds, double floor) {
    // A frame time that is no time at all, or not a number, tells nothing.
    if (!(frame_seconds > 0.0) || !std::isfinite(frame_seconds)) return scale_;
    CountForRate(frame_seconds);
    floor = std::clamp(floor, 1e-3, 1.0);
    if (!IsOn()) return scale_;
    if (scale_ < floor) {
        lowering_.reset();
        Change(floor);
        return scale_;
    }
    if (IsHitch(frame_seconds)) return scale_;
    if (skip_next_) {
        skip_next_ = false;
        return scale_;
    }
    at_scale_.push_back(frame_seconds);
    seen_at_scale_ += frame_seconds;

    if (UndoUselessLowering() || Lower(floor) || Raise()) return scale_;
    // Only the last second or so counts toward the next decision.
    while (at_scale_.size() > kFramesBeforeRaising && seen_at_scale_ > kSecondsBeforeRaising) {
        seen_at_scale_ -= at_scale_.front();
        at_scale_.pop_front();
    }
    return scale_;
}

}  // namespace velorin
