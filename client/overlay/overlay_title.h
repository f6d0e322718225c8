#pragma once

#include <chrono>
#include <string>

#include "client/overlay/page_overlay.h"
#include "proto/client_parameter.pb.h"

namespace velorin::overlay {

// The title screen's overlay: its page with "timer_s", the seconds since the
// overlay was made.
class OverlayTitle : public PageOverlay {
  public:
    OverlayTitle(const std::string& name, const proto::ClientParameter& parameter,
                 const proto::PageDescription& page);

    // Draws the page; returns true. Throws what PageRenderer::Draw throws.
    bool DrawCallback() override;

  private:
    std::chrono::steady_clock::time_point created_;
};

}  // namespace velorin::overlay
