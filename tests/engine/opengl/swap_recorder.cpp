#include "tests/engine/opengl/swap_recorder.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

#include <SDL.h>

namespace vessa::opengl::test {

namespace {

std::vector<std::string>* swap_journal = nullptr;

}  // namespace

void RecordSwapsInto(std::vector<std::string>* journal) {
    swap_journal = journal;
}

}  // namespace vessa::opengl::test

// Takes the place of SDL's function for the whole test program (a definition in
// the executable wins over the shared library's) and forwards to SDL's own.
extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const Swap sdl_swap = [] {
        void* symbol = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
        if (!symbol) throw std::runtime_error("SDL_GL_SwapWindow not found in SDL.");
        Swap swap = nullptr;
        std::memcpy(&swap, &symbol, sizeof(swap));
        return swap;
    }();
    if (vessa::opengl::test::swap_journal) vessa::opengl::test::swap_journal->push_back("swap");
    sdl_swap(window);
}
