#pragma once

#include <cstddef>
#include <deque>

namespace velorin {

// Chooses the resolution the world is drawn at from the frame times, so that
// frames keep to a target rate on slow graphics (a software rasteriser draws a
// full-size world at a few frames a second) and the full size is drawn
// wherever the machine draws it at that rate.
//
// The scale is a fraction of the most the world may be drawn at (the level's
// own size for its picture, the ceiling), per axis; it never goes below the
// floor given with each frame. Slow frames lower it at once, by as much as the
// drawing cost (taken to grow with the pixels, the square of the scale) says;
// only a second of fast frames raises it, a step at a time and only when the
// step is expected to stay within the target. Frame times between the two
// thresholds change nothing: that band keeps the scale from pumping.
class DynamicResolution {
  public:
    // target_frames_per_second 0 (or less) turns the control off: the scale
    // stays 1.
    explicit DynamicResolution(double target_frames_per_second);

    // Takes the time the last frame took, in seconds, and returns the scale to
    // draw the next frames at, at least floor (itself within (0, 1]).
    double Next(double frame_seconds, double floor);

    double Scale() const { return scale_; }
    // The frame rate, smoothed over the last frames; 0 before the first.
    double FramesPerSecond() const;
    bool IsOn() const { return target_seconds_ > 0.0; }

  private:
    void Change(double scale);

    double target_seconds_;
    double scale_ = 1.0;
    // Frame times at the current scale, newest last; the frame after a change
    // is not among them (it may still carry the change).
    std::deque<double> at_scale_;
    double seen_at_scale_ = 0.0;
    bool skip_next_ = false;
    double smoothed_seconds_ = 0.0;
};

}  // namespace velorin
