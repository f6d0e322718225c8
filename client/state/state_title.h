#pragma once

#include <cstdint>
#include <functional>

#include "client/network/clock.h"
#include "client/state/state_base.h"

namespace velorin::state {

// The title screen. Space goes on to the server dialog; so does waiting 12
// seconds while the windowed (inspection) view is off.
class StateTitle : public StateBase {
  public:
    // Wall-clock time in 100-nanosecond ticks.
    using TickClock = std::function<std::int64_t()>;
    // How long the title waits by itself: 12 seconds.
    static constexpr std::int64_t kTimeoutTicks = 120'000'000;
    static constexpr int kSpaceKey = 32;

    StateTitle(vessa::common::Application& application, Audio& audio,
               TickClock clock = SystemClockTicks);

    void Enter(const proto::ClientParameter& parameter) override;
    void Update(StateMachine& machine) override;
    void Exit() override;

  private:
    TickClock clock_;
    std::int64_t start_time_ = 0;
    bool go_on_ = false;
};

}  // namespace velorin::state
