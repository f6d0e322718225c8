#pragma once

#include "tools/vessa_view/options.h"

namespace vessa::view {

// A visible, resizable window running the level until Escape or close, with
// the inspector (F1).
void RunWindow(const Options& options);

// Renders options.frames frames (at 60 frames per second of level time) in a
// hidden window and saves the level's default texture as a PNG.
void SaveScreenshot(const Options& options);

}  // namespace vessa::view
