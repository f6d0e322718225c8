/*
 * Translates between SDL and the program's own input and window types. Small mapping functions
 * convert key codes, mouse buttons and full-screen choices, and the two public functions pass the
 * results to the input handler or to SDL. No state is kept between calls.
 */
#include "engine/sdl_window_events.h"

#include <cstdint>
#include <stdexcept>

#include <fmt/format.h>

namespace vessa {

namespace {

// Printable keys arrive as their characters.
char KeyCharacter(SDL_Keycode key) {
    // The key code of 'a', 97, fits in the low byte and is unchanged. Keys without a character
    // lose their high bits: SDLK_F1, 0x4000003A, arrives as 0x3A.
    return static_cast<char>(key & 0xFF);
}

char MouseButtonMask(std::uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 4;
        case SDL_BUTTON_X1:
            return 8;
        case SDL_BUTTON_X2:
            return 16;
        default:
            // An unlisted button still reaches the handler, with an empty mask.
            return 0;
    }
}

std::uint32_t FullScreenFlags(FullScreenEnum full_screen_enum) {
    switch (full_screen_enum) {
        case FullScreenEnum::FULLSCREEN_DESKTOP:
            return SDL_WINDOW_FULLSCREEN_DESKTOP;
        case FullScreenEnum::FULLSCREEN:
            return SDL_WINDOW_FULLSCREEN;
        default:
            // SDL takes 0 as a return to windowed mode.
            return 0;
    }
}

}  // namespace

bool DispatchToInputHandler(InputInterface& input, const SDL_Event& event, double dt) {
    switch (event.type) {
        case SDL_KEYDOWN:
            return input.KeyPressed(KeyCharacter(event.key.keysym.sym), dt);
        case SDL_KEYUP:
            return input.KeyReleased(KeyCharacter(event.key.keysym.sym), dt);
        case SDL_MOUSEMOTION:
            return input.MouseMoved(
                {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)},
                {static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel)}, dt);
        case SDL_MOUSEBUTTONDOWN:
            return input.MousePressed(MouseButtonMask(event.button.button), dt);
        case SDL_MOUSEBUTTONUP:
            return input.MouseReleased(MouseButtonMask(event.button.button), dt);
        case SDL_MOUSEWHEEL:
            // Purely horizontal scrolling has y at 0; true keeps the loop running without calling
            // the handler.
            if (event.wheel.y == 0) return true;
            return input.MouseWheel(static_cast<float>(event.wheel.y), dt);
        default:
            return true;
    }
}

void SwitchSDLWindowMode(SDL_Window* window, FullScreenEnum full_screen_enum, glm::uvec2 size) {
    // The mode changes first, so a failure throws before the size is touched.
    if (SDL_SetWindowFullscreen(window, FullScreenFlags(full_screen_enum)) < 0) {
        throw std::runtime_error(
            fmt::format("Error switching to fullscreen mode: {}", SDL_GetError()));
    }
    SDL_SetWindowSize(window, static_cast<int>(size.x), static_cast<int>(size.y));
}

}  // namespace vessa
