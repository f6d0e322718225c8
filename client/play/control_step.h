#pragma once

#include <functional>
#include <optional>

#include <glm/vec3.hpp>

#include "client/network/clock.h"
#include "client/network/world_simulator.h"
#include "client/play/input_acquisition.h"
#include "proto/world_parameter.pb.h"

namespace vessa {
class Logger;
}

namespace velorin {

// Seconds between two control steps, read from a clock in seconds. The first
// step has nothing to measure from and gets 0.
class StepClock {
  public:
    explicit StepClock(std::function<double()> now = SystemClockSeconds);
    // Seconds since the previous call (0 at the first); remembers now.
    double Next();

  private:
    std::function<double()> now_;
    std::optional<double> previous_;
};

// The clock of every play state's control step. It belongs to the process, not
// to one play state: after a respawn the first step measures from the last step
// of the previous game.
StepClock& ControlStepClock();

// What the control step did that the caller makes heard or seen.
struct ControlResult {
    // The character left the ground: the caller plays the jump sound.
    bool jumped = false;
    bool boosted = false;
};

// One control step of the player's own character, given a copy of it as the
// world held it: on the ground, jump (Space), walk (W, A, S, D along
// move_direction) and boost (a mouse button) change its velocity and write it
// back into the world; without any of them the world's copy slows down by the
// friction. In the air nothing is controlled. The game rules are read from the
// world at each step.
ControlResult ControlOwnCharacter(proto::Character character, const InputAcquisition& input,
                                  const glm::vec3& move_direction, WorldSimulator& world,
                                  StepClock& clock, vessa::Logger& logger);

}  // namespace velorin
