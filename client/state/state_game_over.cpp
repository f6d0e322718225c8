/*
 * Ends a game with a dialog whose answer picks the next state. Each derived class supplies its log
 * lines, music, overlay text and dialog, while the update they share reads result_, which the
 * dialog was built with. Until that holds confirm or cancel, the state stays current.
 */
#include "client/state/state_game_over.h"

#include <utility>

#include "client/modal/modal_death.h"
#include "client/modal/modal_victory.h"
#include "client/state/state_character.h"
#include "client/state/state_machine.h"
#include "client/state/state_title.h"

namespace velorin::state {

void StateGameOver::Update(StateMachine& machine) {
    if (result_ == modal::MODAL_RESULT_CONFIRM) {
        // The client is moved into the new state before ChangeState destroys this one, so the
        // connection survives. Nothing may touch members after the call.
        machine.ChangeState(
            std::make_unique<StateCharacter>(*application_, *audio_, std::move(client_)));
    } else if (result_ == modal::MODAL_RESULT_CANCEL) {
        // The client goes with this state.
        machine.ChangeState(std::make_unique<StateTitle>(*application_, *audio_));
    }
}

StateDeath::StateDeath(vessa::common::Application& application, Audio& audio,
                       std::unique_ptr<VelorinClient> client)
    : StateGameOver(
          application, audio, std::move(client),
          {"Entering death state", "Exit death state", proto::AUDIO_MUSIC_DEATH, "state death"}) {}

std::unique_ptr<vessa::gui::GuiWindowInterface> StateDeath::MakeDialog() {
    return std::make_unique<modal::ModalDeath>("Death...", result_);
}

// The play state tests for death first, so it comes here only with a mass above 1.
StateVictory::StateVictory(vessa::common::Application& application, Audio& audio,
                           std::unique_ptr<VelorinClient> client)
    : StateGameOver(application, audio, std::move(client),
                    {"Entering victory state", "Exit victory state", proto::AUDIO_MUSIC_WIN,
                     "state victory"}) {}

std::unique_ptr<vessa::gui::GuiWindowInterface> StateVictory::MakeDialog() {
    return std::make_unique<modal::ModalVictory>("Victory...", result_);
}

}  // namespace velorin::state
