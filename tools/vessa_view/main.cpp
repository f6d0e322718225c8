// vessa-view: opens a window on any level file and runs it (Escape quits, F1
// shows the log window and every texture of the level), or renders a few
// frames in a hidden window and saves the level's default texture.
//
//   vessa-view LEVEL.json [--size WxH]
//   vessa-view LEVEL.json --screenshot OUT.png [--frames N] [--size WxH]
#include <SDL.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tools/vessa_view/options.h"
#include "tools/vessa_view/viewer.h"

int main(int argc, char** argv) {
    vessa::view::Options options;
    try {
        options = vessa::view::ParseOptions(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "vessa-view: %s\n%s", e.what(), vessa::view::kUsage);
        return 2;
    }
    try {
        if (options.screenshot.empty()) {
            vessa::view::RunWindow(options);
        } else {
            vessa::view::SaveScreenshot(options);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vessa-view: %s\n", e.what());
        return 1;
    }
    return 0;
}
