#pragma once

#include <functional>
#include <future>
#include <string>

#include "client/modal/modal_window.h"
#include "client/modal/records.h"

namespace velorin::modal {

// Shows "Pinging..." while a ping runs on a thread of its own, and hands its
// answer to the record; "Cancel" gives up without waiting for it.
//
// The ping thread owns the ping function and the sending end of the result,
// nothing of the dialog: destroying the dialog never waits for the ping, so a
// server that never answers cannot hold the frame. A ping still running then
// finishes on its own and its answer is dropped. Whatever the function uses
// must stay valid until it returns (the network client, for one, cancels a
// ping in flight and waits for it when it is destroyed).
class ModalPing : public ModalWindow {
  public:
    // Starts ping at once. params must outlive the dialog.
    ModalPing(const std::string& name, ModalPingParams& params,
              std::function<ModalPingParams()> ping);

    // A "Cancel" clicked in a frame wins over a ping that has finished by
    // then; the answer is dropped. An exception thrown by the ping function is
    // rethrown here once; the dialog then stays open with only "Cancel".
    bool DrawCallback() override;

  private:
    ModalPingParams* params_;
    std::future<ModalPingParams> ping_result_;
};

}  // namespace velorin::modal
