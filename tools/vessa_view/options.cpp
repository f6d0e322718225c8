/*
 * Reads the command line in one left-to-right pass, where an option consumes the argument after it
 * and a bare argument becomes the level file. Rules that involve several arguments wait until the
 * pass is over, so order doesn't matter.
 */
#include "tools/vessa_view/options.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace vessa::view {

namespace {

std::uint32_t ParsePositive(std::string_view text, std::string_view what) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit, so "12px" parses as 12 and only the end check
    // rejects it; overflow and empty text come back as an error.
    if (error != std::errc() || end != text.data() + text.size() || value == 0) {
        throw std::invalid_argument(std::string(what) +
                                    " must be a positive whole number: " + std::string(text));
    }
    return value;
}

// Splits at the first 'x': "1280x720" gives 1280 and 720, while "1x2x3" fails because "2x3" is no
// number.
glm::uvec2 ParseSize(std::string_view text) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) {
        throw std::invalid_argument("--size takes WIDTHxHEIGHT: " + std::string(text));
    }
    return {ParsePositive(text.substr(0, x), "the width"),
            ParsePositive(text.substr(x + 1), "the height")};
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
    Options options;
    bool has_frames = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Advances the loop's own i, so the value isn't parsed again as an argument.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw std::invalid_argument(std::string(argument) + " needs a value");
            return argv[++i];
        };
        if (argument == "--screenshot") {
            options.screenshot = std::string(value());
        } else if (argument == "--frames") {
            options.frames = ParsePositive(value(), "--frames");
            // Frames defaults to 1, so the number alone can't reveal an explicit "--frames 1".
            has_frames = true;
        } else if (argument == "--size") {
            options.size = ParseSize(value());
        } else if (argument.starts_with("--")) {
            throw std::invalid_argument("unknown option " + std::string(argument));
        } else if (options.level_file.empty()) {
            options.level_file = std::string(argument);
        } else {
            throw std::invalid_argument("only one level file: " + std::string(argument));
        }
    }
    if (options.level_file.empty()) throw std::invalid_argument("no level file");
    if (has_frames && options.screenshot.empty()) {
        throw std::invalid_argument("--frames goes with --screenshot");
    }
    return options;
}

}  // namespace vessa::view
