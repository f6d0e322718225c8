#pragma once

#include <memory>

#include "client/modal/records.h"
#include "client/state/state_base.h"

namespace velorin::state {

// Pings the server, which also brings the game's rules, while the player may
// cancel.
class StatePing : public StateWithClient {
  public:
    // What the ping sends and a server that answers returns.
    static constexpr std::int32_t kPingValue = 45323;

    StatePing(vessa::common::Application& application, Audio& audio,
              std::unique_ptr<VelorinClient> client);

    void Enter(const proto::ClientParameter& parameter) override;
    void Update(StateMachine& machine) override;
    void Exit() override;

  private:
    modal::ModalPingParams ping_params_;
};

}  // namespace velorin::state
