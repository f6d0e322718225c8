#pragma once

#include <chrono>
#include <string>

#include "client/audio/audio.h"
#include "client/overlay/page_overlay.h"
#include "proto/client_parameter.pb.h"

namespace velorin::overlay {

// The overlay every state shows: its page with "timer_s" (seconds since the
// overlay was made), "music_name" and "authors_name" (the audio player's
// current music, "" without one) and "state_text" (the state's text).
class OverlayState : public PageOverlay {
  public:
    // The audio player must outlive the overlay.
    OverlayState(const std::string& name, const proto::ClientParameter& parameter,
                 const proto::PageDescription& page, Audio& audio);

    // The state's text, e.g. "state title"; "" until set.
    void SetStateText(const std::string& text) { state_text_ = text; }

    // Draws the page; returns true. Throws what PageRenderer::Draw throws.
    bool DrawCallback() override;

  private:
    Audio& audio_;
    std::chrono::steady_clock::time_point created_;
    std::string state_text_;
};

}  // namespace velorin::overlay
