#pragma once

#include <array>
#include <string>

#include "client/modal/modal_window.h"
#include "client/modal/records.h"

namespace velorin::modal {

// Asks for the server's address and whether to connect with TLS.
class ModalServer : public ModalWindow {
  public:
    // The field starts with record.server, cut to what the buffer holds.
    // record must outlive the dialog.
    ModalServer(const std::string& name, ServerRecord& record);

    bool DrawCallback() override;

  private:
    ServerRecord* record_;
    std::array<char, 1024> buffer_{};
};

}  // namespace velorin::modal
