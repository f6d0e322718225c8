#pragma once

#include <cstdint>
#include <string>

#include "client/modal/modal_question.h"

namespace velorin::modal {

// Asked when the own character has died: respawn or leave the game.
class ModalDeath : public ModalQuestion {
  public:
    // result must outlive the dialog.
    ModalDeath(const std::string& name, std::int32_t& result)
        : ModalQuestion(name, result, "You are dead.", "Respawn", "Exit") {}
};

}  // namespace velorin::modal
