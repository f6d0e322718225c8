/*
 * Times the span between Apply calls, lets the control choose a scale from it and sets the world's
 * drawing size to match. Rest goes to full scale while the control keeps its own, so the next
 * Apply resumes from there. One shared object serves successive callers for as long as the
 * settings stay the same.
 */
#include "client/play/world_resolution.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "client/play/world_view.h"

namespace velorin {

namespace {

constexpr double kDefaultTarget = 30.0;
constexpr double kDefaultLeastPixels = 1.0 / 16.0;

double TargetOf(const proto::ClientParameter& parameter) {
    // Only absent settings give the default; a target of 0 that is present passes through and
    // turns the control off.
    return parameter.has_dynamic_resolution()
               ? parameter.dynamic_resolution().target_frames_per_second()
               : kDefaultTarget;
}

double LeastPixelsOf(const proto::ClientParameter& parameter) {
    const double least = parameter.dynamic_resolution().least_pixel_fraction();
    // Zero, negative and not-a-number shares take the default, and larger ones are capped at the
    // whole picture.
    return least > 0.0 ? std::min(least, 1.0) : kDefaultLeastPixels;
}

}  // namespace

WorldResolution::WorldResolution(const proto::ClientParameter& parameter, Clock clock)
    : target_frames_per_second_(TargetOf(parameter)),
      least_pixel_fraction_(LeastPixelsOf(parameter)),
      control_(target_frames_per_second_),
      clock_(std::move(clock)) {}

bool WorldResolution::HasSettingsOf(const proto::ClientParameter& parameter) const {
    // Compares the values after defaults, so absent settings equal ones that spell the defaults
    // out.
    return TargetOf(parameter) == target_frames_per_second_ &&
           LeastPixelsOf(parameter) == least_pixel_fraction_;
}

WorldResolutionShown WorldResolution::Apply(vessa::ProgramInterface& program,
                                            vessa::LevelInterface& level, glm::uvec2 window_size) {
    const auto now = clock_();
    const auto outputs = program.GetOutputTextureIds();
    // The first frame, also after Rest, has no start to measure from and leaves the scale alone.
    if (last_frame_ && !outputs.empty() && window_size.x > 0) {
        const double ceiling = level.GetTextureFromId(outputs.front()).GetSize().x;
        // The least share of the pixels is that share's square root on each axis.
        const double floor =
            ceiling > 0.0 ? std::sqrt(least_pixel_fraction_) * window_size.x / ceiling : 1.0;
        control_.Next(std::chrono::duration<double>(now - *last_frame_).count(),
                      std::min(floor, 1.0));
    }
    last_frame_ = now;
    const glm::uvec2 drawn = SetWorldResolution(program, level, window_size, control_.Scale());
    WorldResolutionShown shown;
    if (window_size.x > 0) {
        shown.percent = static_cast<int>(std::lround(100.0 * drawn.x / window_size.x));
    }
    shown.frames_per_second = static_cast<int>(std::lround(control_.FramesPerSecond()));
    return shown;
}

void WorldResolution::Rest(vessa::ProgramInterface& program, vessa::LevelInterface& level,
                           glm::uvec2 window_size) {
    // Otherwise the whole rest would count as one long frame at the next Apply.
    last_frame_.reset();
    SetWorldResolution(program, level, window_size, 1.0);
}

WorldResolution& PlayWorldResolution(const proto::ClientParameter& parameter) {
    static std::optional<WorldResolution> shared;
    // New settings rebuild the object in place, which starts the scale and the frame rate afresh.
    if (!shared || !shared->HasSettingsOf(parameter)) shared.emplace(parameter);
    return *shared;
}

}  // namespace velorin
