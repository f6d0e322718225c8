#include "client/fatal_error.h"

#include <iostream>

#include <SDL.h>

namespace velorin {

void ShowFatalError(const std::string& message) {
    // SDL shows the box with or without SDL being initialised; it fails when
    // there is no display to show it on.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Exception", message.c_str(), nullptr) !=
        0) {
        std::cerr << "Exception: " << message << std::endl;
    }
}

}  // namespace velorin
