#include "client/modal/modal_ping.h"

#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include <imgui.h>

namespace velorin::modal {

ModalPing::ModalPing(const std::string& name, ModalPingParams& params,
                     std::function<ModalPingParams()> ping)
    : ModalWindow(name), params_(&params) {
    std::promise<ModalPingParams> promise;
    ping_result_ = promise.get_future();
    // Detached: the thread holds the shared result through its promise, so the
    // dialog can go while the ping still runs. The ping function is released
    // only after the result is set.
    std::thread([ping = std::move(ping), promise = std::move(promise)]() mutable {
        try {
            promise.set_value(ping());
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }).detach();
}

bool ModalPing::DrawCallback() {
    ImGui::TextUnformatted("Pinging...");
    if (ImGui::Button("Cancel")) {
        // The player's choice stands: an answer taken in the same frame would
        // send them on to a server they just turned away from.
        *params_ = ModalPingParams{0, MODAL_RESULT_CANCEL};
        Finish();
        return true;
    }
    if (ping_result_.valid() &&
        ping_result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        *params_ = ping_result_.get();
        Finish();
    }
    return true;
}

}  // namespace velorin::modal
