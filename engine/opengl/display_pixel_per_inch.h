#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

namespace vessa::opengl {

// Dots per inch assumed for a display whose physical size is unknown (virtual
// and some remote X servers): the usual desktop reference density.
inline constexpr float DEFAULT_DOTS_PER_INCH = 96.0f;

// Horizontal and vertical pixels per inch of display number screen (SDL's
// display order): the display's dots per inch, scaled by the ratio between its
// mode's pixel width and its width in desktop coordinates (above 1 on
// high-density desktops that scale their coordinates). SDL video must be
// initialised (else throws "Couldn't enumerate monitors."). Throws "Outside
// screen." when screen is not a display number.
glm::vec2 GetDisplayPixelPerInch(std::uint32_t screen);

}  // namespace vessa::opengl
