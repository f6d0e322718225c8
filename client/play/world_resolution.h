#pragma once

#include <chrono>
#include <optional>

#include <glm/vec2.hpp>

#include "client/play/dynamic_resolution.h"
#include "engine/level_interface.h"
#include "engine/program_interface.h"
#include "proto/client_parameter.pb.h"

namespace velorin {

// What the head-up display says of the world's resolution.
struct WorldResolutionShown {
    // The drawn width over the window's, in percent.
    int percent = 100;
    int frames_per_second = 0;
};

// The play state's dynamic resolution: measures each frame and draws the world
// at the scale the control chooses (SetWorldResolution), between the least
// share of the window's pixels the settings allow and the level's own size.
class WorldResolution {
  public:
    // Settings from the client parameters; absent, 30 frames a second and a
    // sixteenth of the window's pixels at least.
    explicit WorldResolution(const proto::ClientParameter& parameter);

    // Once a frame, with the world program in use.
    WorldResolutionShown Apply(vessa::ProgramInterface& program, vessa::LevelInterface& level,
                               glm::uvec2 window_size);

  private:
    DynamicResolution control_;
    double least_pixel_fraction_;
    std::optional<std::chrono::steady_clock::time_point> last_frame_;
};

}  // namespace velorin
