#pragma once

namespace vessa::opengl::gui {

// Where the windows of the windowed presentation first appear: without the
// docking branch's dock space they would all open at one spot, at the size of
// their contents. Instead, the index-th of count windows takes a cell of a
// grid over the main viewport's work area (as many columns as rows, or one
// more). It applies only when a window is first shown; the player may move
// and resize it afterwards.
void PlaceNextWindowInGrid(int index, int count);

}  // namespace vessa::opengl::gui
