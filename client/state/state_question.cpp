/*
 * Gives the states that ask one question their common entry and exit: entering starts the music,
 * shows the state line and opens the derived state's dialog, and leaving takes the line away
 * again.
 */
#include "client/state/state_question.h"

#include <utility>

namespace velorin::state {

StateQuestion::StateQuestion(vessa::common::Application& application, Audio& audio,
                             std::unique_ptr<VelorinClient> client, QuestionTexts texts)
    : StateWithClient(application, audio, std::move(client)), texts_(std::move(texts)) {}

void StateQuestion::Enter(const proto::ClientParameter& parameter) {
    EnterCommon(texts_.entry_line, texts_.music, parameter);
    AddStateOverlay(texts_.state_text);
    gui_->AddModalWindow(MakeDialog());
}

void StateQuestion::Exit() {
    Log(texts_.exit_line);
    gui_->DeleteWindow(kOverlayStateName);
}

}  // namespace velorin::state
