#pragma once

#include <cstdint>
#include <string>

#include "client/modal/modal_question.h"

namespace velorin::modal {

// Asked when the own character has won: respawn or leave the game.
class ModalVictory : public ModalQuestion {
  public:
    // result must outlive the dialog.
    ModalVictory(const std::string& name, std::int32_t& result)
        : ModalQuestion(name, result, "You are victorious.", "Respawn", "Exit") {}
};

}  // namespace velorin::modal
