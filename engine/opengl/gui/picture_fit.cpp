#include "engine/opengl/gui/picture_fit.h"

#include <algorithm>
#include <cmath>

namespace vessa::opengl::gui {

glm::vec2 FitPicture(glm::vec2 available, glm::vec2 picture_size) {
    const float aspect = picture_size.x / picture_size.y;
    if (available.y < available.x / aspect) return {available.y * aspect, available.y};
    return {available.x, available.x / aspect};
}

bool FillsView(glm::vec2 view_size, glm::vec2 texture_size, glm::vec2 region) {
    const glm::vec2 part = texture_size * region;
    if (!(part.x >= 1.0f && part.y >= 1.0f)) return false;
    // Each axis of the part was rounded to a whole pixel: its shape may be off
    // the texture's by up to half a pixel on each axis.
    const float texture_aspect = texture_size.x / texture_size.y;
    const float part_aspect = part.x / part.y;
    const float rounding = texture_aspect * (0.5f / part.x + 0.5f / part.y) * 1.01f;
    if (std::abs(part_aspect - texture_aspect) > rounding) return false;
    const glm::vec2 picture = FitPicture(view_size, texture_size);
    return view_size.x - picture.x < kFillTolerance && view_size.y - picture.y < kFillTolerance;
}

}  // namespace vessa::opengl::gui
