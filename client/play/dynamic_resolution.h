#pragma once

#include <cstddef>
#include <deque>
#include <optional>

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
//
// Not every slow frame is the cost of pixels. A frame far longer than the
// frames before it (a window drag, a paused or hidden window) is a hitch and
// changes nothing, unless such frames go on. And each lowering is judged by
// the frames that follow it: when it bought too little of what fewer pixels
// should have bought, frames are slow for some other reason, the scale goes
// back to where it was, and it is not lowered again until frames become
// clearly slower than they were.
class DynamicResolution {
  public:
    // target_frames_per_second 0 (or less) turns the control off: the scale
    // stays 1.
    explicit DynamicResolution(double target_frames_per_second);

    // Takes the time the last frame took, in seconds, and returns the scale to
    // draw the next frames at, at least floor (itself within (0, 1]).
    double Next(double frame_seconds, double floor);

    double Scale() const { return scale_; }
    // The frames of about the last second (hitches included) over the time
    // they took; 0 before the first.
    double FramesPerSecond() const;
    bool IsOn() const { return target_seconds_ > 0.0; }

  private:
    // A lowering waiting to be judged: the scale it left and the frame time
    // that made it lower.
    struct Lowering {
        double scale;
        double seconds;
    };

    void CountForRate(double frame_seconds);
    // Whether the frame is a hitch to leave out; remembers the frames that
    // are not.
    bool IsHitch(double frame_seconds);
    // Whether the lowering under judgement has been judged not to help; then
    // the scale has gone back.
    bool UndoUselessLowering();
    bool Lower(double floor);
    bool Raise();
    void Change(double scale);

    double target_seconds_;
    double scale_ = 1.0;
    // Frame times at the current scale, newest last; the frame after a change
    // is not among them (it may still carry the change).
    std::deque<double> at_scale_;
    double seen_at_scale_ = 0.0;
    bool skip_next_ = false;
    // The last frames that were no hitch, whatever their scale: what a frame
    // is compared with to be called a hitch.
    std::deque<double> recent_;
    int hitches_in_a_row_ = 0;
    std::optional<Lowering> lowering_;
    // The frame time at which lowering last did not help; 0 when it has not.
    double useless_lowering_seconds_ = 0.0;
    // The frames of about the last second, for the frame rate.
    std::deque<double> rate_frames_;
    double rate_seconds_ = 0.0;
};

}  // namespace velorin
