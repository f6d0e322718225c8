#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <glm/vec2.hpp>

namespace vessa::view {

inline constexpr const char* kUsage =
    "usage: vessa-view LEVEL.json [--size WxH]\n"
    "       vessa-view LEVEL.json --screenshot OUT.png [--frames N] [--size WxH]\n";

struct Options {
    std::filesystem::path level_file;
    // Empty: open a window; otherwise render hidden and save here.
    std::filesystem::path screenshot;
    std::uint32_t frames = 1;
    glm::uvec2 size{1280, 720};
};

// Throws std::invalid_argument with what is wrong.
Options ParseOptions(int argc, char** argv);

}  // namespace vessa::view
