#pragma once

#include <chrono>
#include <functional>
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
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Settings from the client parameters; absent, 30 frames a second and a
    // sixteenth of the window's pixels at least. The clock times the frames.
    explicit WorldResolution(const proto::ClientParameter& parameter,
                             Clock clock = &std::chrono::steady_clock::now);

    // Whether these parameters give the settings this control was made with.
    bool HasSettingsOf(const proto::ClientParameter& parameter) const;

    // Once a frame, with the world program in use. The first frame, and the
    // first after Rest, is not measured: it has no frame before it.
    WorldResolutionShown Apply(vessa::ProgramInterface& program, vessa::LevelInterface& level,
                               glm::uvec2 window_size);
    // Play ends: the world is drawn at the level's own size again (the menus
    // and dialogs show it so), and the time until the next Apply, spent
    // elsewhere, is no frame. The control keeps its scale for the next game.
    // The program is in use.
    void Rest(vessa::ProgramInterface& program, vessa::LevelInterface& level,
              glm::uvec2 window_size);

  private:
    double target_frames_per_second_;
    double least_pixel_fraction_;
    DynamicResolution control_;
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> last_frame_;
};

// The control every play state of the process draws with, as the control
// step's clock is: a new game starts at the scale the last one ended at, not
// at the full size again. Parameters with other settings start a new control.
WorldResolution& PlayWorldResolution(const proto::ClientParameter& parameter);

}  // namespace velorin
