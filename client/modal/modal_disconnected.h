#pragma once

#include <cstdint>
#include <string>

#include "client/modal/modal_question.h"

namespace velorin::modal {

// Asked when the connection to the server is lost: try again or give up.
class ModalDisconnected : public ModalQuestion {
  public:
    // result must outlive the dialog.
    ModalDisconnected(const std::string& name, std::int32_t& result)
        : ModalQuestion(name, result, "Disconnected from server", "Reconnect", "Cancel") {}
};

}  // namespace velorin::modal
