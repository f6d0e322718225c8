/*
 * Works out a display's pixel density from what SDL reports, falling back to a default density or
 * a scale of 1 when SDL cannot answer, so that only a bad display number or missing video throws.
 */
#include "engine/opengl/display_pixel_per_inch.h"

#include <stdexcept>

#include <SDL.h>

#include "engine/logger.h"

namespace vessa::opengl {

namespace {

glm::vec2 GetDotsPerInch(int display) {
    float diagonal = 0.0f;
    float horizontal = 0.0f;
    float vertical = 0.0f;
    // SDL can succeed and still report zero, so both densities must be positive to be used.
    if (SDL_GetDisplayDPI(display, &diagonal, &horizontal, &vertical) == 0 && horizontal > 0.0f &&
        vertical > 0.0f) {
        return {horizontal, vertical};
    }
    Logger::GetInstance().GetLogger()->warn("No dots per inch for display {} ({}), using {}.",
                                            display, SDL_GetError(), DEFAULT_DOTS_PER_INCH);
    return {DEFAULT_DOTS_PER_INCH, DEFAULT_DOTS_PER_INCH};
}

float GetPixelScale(int display) {
    SDL_DisplayMode mode{};
    SDL_Rect bounds{};
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0 ||
        SDL_GetDisplayBounds(display, &bounds) != 0 || mode.w <= 0 || bounds.w <= 0) {
        return 1.0f;
    }
    // A mode 3840 pixels wide on a desktop width of 1920 gives 2, turning 96 dots per inch into
    // 192.
    return static_cast<float>(mode.w) / static_cast<float>(bounds.w);
}

}  // namespace

glm::vec2 GetDisplayPixelPerInch(std::uint32_t screen) {
    const int display_count = SDL_GetNumVideoDisplays();
    if (display_count < 0) {
        throw std::runtime_error("Couldn't enumerate monitors.");
    }
    // The cast is valid because negative counts were rejected above; with no displays every number
    // is outside.
    if (screen >= static_cast<std::uint32_t>(display_count)) {
        throw std::runtime_error("Outside screen.");
    }
    const int display = static_cast<int>(screen);
    return GetDotsPerInch(display) * GetPixelScale(display);
}

}  // namespace vessa::opengl
