#pragma once

#include <glm/vec2.hpp>

namespace vessa::opengl::gui {

// The largest size of the picture's shape (its width over its height) that fits
// into available, both in pixels.
glm::vec2 FitPicture(glm::vec2 available, glm::vec2 picture_size);

// Whether the shown region (a fraction of each axis, from the lower-left
// corner) of a texture of texture_size, fitted into the view, fills it, so that
// the device's own picture stretched over the view shows it as it is. A region
// that is the texture scaled down keeps its shape only to within the whole
// pixels it was cut at: such a region is judged by the texture's full size,
// and leaves at most kFillTolerance pixels of the view uncovered.
bool FillsView(glm::vec2 view_size, glm::vec2 texture_size, glm::vec2 region);

// Pixels a picture may leave uncovered at the view's edges and still count as
// filling it (the game view's border takes one on each side).
inline constexpr float kFillTolerance = 3.0f;

}  // namespace vessa::opengl::gui
