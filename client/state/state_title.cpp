/*
 * Shows the title until go_on_ is set, by the space callback or by the timer, and then changes to
 * the server dialog. Both ways only set the flag; the change itself happens in Update.
 */
#include "client/state/state_title.h"

#include <memory>
#include <utility>

#include "client/overlay/overlay_title.h"
#include "client/state/state_machine.h"
#include "client/state/state_server.h"

namespace velorin::state {

StateTitle::StateTitle(vessa::common::Application& application, Audio& audio, TickClock clock)
    : StateBase(application, audio), clock_(std::move(clock)) {}

void StateTitle::Enter(const proto::ClientParameter& parameter) {
    EnterCommon("Entering title state", proto::AUDIO_MUSIC_TITLE, parameter);
    AddStateOverlay("state title");
    AddOverlay(std::make_unique<overlay::OverlayTitle>(kOverlayTitleName, parameter_,
                                                       parameter_.overlay_title()));
    // The callback holds this, so it may not outlive the state; Exit takes it off the window.
    application_->GetWindow().AddKeyCallback(kSpaceKey, [this] {
        Log("Space key pressed");
        go_on_ = true;
        return true;
    });
    start_time_ = clock_();
}

void StateTitle::Update(StateMachine& machine) {
    // The timer runs from entry: hiding the windowed view after more than 12
    // seconds goes on at once.
    if (!go_on_ && clock_() - start_time_ > kTimeoutTicks && !gui_->IsVisible()) {
        // Reached only past the limit: a difference of exactly 120,000,000 ticks still waits,
        // 120,000,001 goes on.
        Log("10 seconds passed");
        go_on_ = true;
    }
    if (go_on_) machine.ChangeState(std::make_unique<StateServer>(*application_, *audio_));
}

void StateTitle::Exit() {
    Log("Exiting title state");
    application_->GetWindow().RemoveKeyCallback(kSpaceKey);
    gui_->DeleteWindow(kOverlayTitleName);
    gui_->DeleteWindow(kOverlayStateName);
}

}  // namespace velorin::state
