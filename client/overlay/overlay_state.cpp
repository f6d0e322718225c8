/*
 * Gives the page the overlay's age, the current music and the state's text, then draws it. All
 * four are set on every call, because Draw clears the page's variables when it ends.
 */
#include "client/overlay/overlay_state.h"

#include "client/overlay/seconds_since.h"

namespace velorin::overlay {

OverlayState::OverlayState(const std::string& name, const proto::ClientParameter& parameter,
                           const proto::PageDescription& page, Audio& audio)
    : PageOverlay(name, parameter, page),
      audio_(audio),
      created_(std::chrono::steady_clock::now()) {}

bool OverlayState::DrawCallback() {
    Page().SetVariable("timer_s", SecondsSince(created_));
    Page().SetText("music_name", audio_.GetCurrentMusicTitle());
    Page().SetText("authors_name", audio_.GetCurrentMusicAuthor());
    Page().SetText("state_text", state_text_);
    return Page().Draw();
}

}  // namespace velorin::overlay
