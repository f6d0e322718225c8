/*
 * Sets the seconds since construction and draws the page; the timer is set on each call because
 * Draw clears the variables.
 */
#include "client/overlay/overlay_title.h"

#include "client/overlay/seconds_since.h"

namespace velorin::overlay {

OverlayTitle::OverlayTitle(const std::string& name, const proto::ClientParameter& parameter,
                           const proto::PageDescription& page)
    : PageOverlay(name, parameter, page), created_(std::chrono::steady_clock::now()) {}

bool OverlayTitle::DrawCallback() {
    Page().SetVariable("timer_s", SecondsSince(created_));
    return Page().Draw();
}

}  // namespace velorin::overlay
