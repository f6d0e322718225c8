#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "client/modal/modal_stats.h"
#include "client/network/world_simulator.h"
#include "client/overlay/overlay_play.h"
#include "client/play/input_acquisition.h"
#include "client/play/world_resolution.h"
#include "client/state/state_base.h"

namespace velorin::state {

// The game itself: steers the own character from the keyboard and the mouse,
// advances the local copy of the world between snapshots, reports what the
// character touches, feeds the statistics window and the head-up display, and
// draws the world through the level's "RayMarchingProgram". Hands over on a
// lost connection, on death and on victory.
class StatePlay : public StateWithClient {
  public:
    StatePlay(vessa::common::Application& application, Audio& audio,
              std::unique_ptr<VelorinClient> client);

    void Enter(const proto::ClientParameter& parameter) override;
    void Update(StateMachine& machine) override;
    void Exit() override;

  private:
    // Re-stamps the world when the server's clock moved since the last look.
    void FollowServerTime();
    // Back to the level's own size for what comes after play.
    void RestWorldResolution();

    WorldSimulator* world_;
    // The follow camera, fresh with each game (see UpdateCamera).
    float yaw_degrees_ = 0.0f;
    float pitch_degrees_ = -20.0f;
    float distance_ = 5.0f;
    glm::vec3 forward_{0.0f, 0.0f, 0.0f};
    glm::vec3 move_direction_{0.0f, 0.0f, 0.0f};
    float last_wheel_ = 0.0f;
    // Owned by the window from Enter to Exit.
    InputAcquisition* input_ = nullptr;
    modal::ModalStats* stats_ = nullptr;
    // Owned by the GUI plugin.
    overlay::OverlayPlay* overlay_play_ = nullptr;
    // The world's resolution, following the frame time: the process's, found
    // on entry.
    WorldResolution* resolution_ = nullptr;
};

}  // namespace velorin::state
