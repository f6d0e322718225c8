#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/state/state_base.h"

namespace velorin::state {

// What a state that only asks one question says and plays: death, victory and
// a lost connection.
struct QuestionTexts {
    std::string entry_line;
    std::string exit_line;
    proto::AudioMusicEnum music;
    std::string state_text;
};

// A state with the "overlay_state" line and a two-button dialog writing into
// result_; the derived state opens the dialog and decides where each answer
// leads.
class StateQuestion : public StateWithClient {
  public:
    void Enter(const proto::ClientParameter& parameter) override;
    void Exit() override;

  protected:
    StateQuestion(vessa::common::Application& application, Audio& audio,
                  std::unique_ptr<VelorinClient> client, QuestionTexts texts);
    // The dialog, on result_.
    virtual std::unique_ptr<vessa::gui::GuiWindowInterface> MakeDialog() = 0;

    std::int32_t result_ = 0;

  private:
    QuestionTexts texts_;
};

}  // namespace velorin::state
