/*
 * Shows overlays over a plain background in a test window and lets tests examine the result in two
 * ways: as the texts that were drawn, and as pixels read back from the window. Pixel boxes count
 * from the top left and exclude their max edge; Read clips them and turns them over for OpenGL,
 * and the single-pixel, counting and common-colour queries go through it. BoxOf and Blend turn a
 * drawn text into the box and colour to look for.
 */
#include "tests/client/overlay/overlay_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/file.h"
#include "engine/image.h"

namespace velorin::test {

namespace {

std::uint8_t Channel(float value) {
    // Clamping comes first because a value outside 0 to 1 would not fit the byte; rounding takes
    // 0.22 to 56 (56.1) and 0.5 to 128 (127.5).
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

const proto::ClientParameter& ShippedParameter() {
    // Loaded on the first call and kept until the program ends, so callers may hold the reference.
    static const proto::ClientParameter parameter =
        vessa::file::LoadProtoFromJsonFile<proto::ClientParameter>(
            vessa::file::FindFile("asset/json/client_parameter.json"));
    return parameter;
}

OverlayScreen::OverlayScreen(glm::uvec2 size, glm::vec4 background)
    : size_(size), background_(background), window_(size) {
    // As large as the screen, so that the game view shows it edge to edge.
    window_.ShowTextures({{"background", size_, background_}}, "background");
    // The game presentation, where overlays are drawn.
    window_.Gui().SetVisible(false);
}

Rgba OverlayScreen::Background() const {
    return {Channel(background_.r), Channel(background_.g), Channel(background_.b), 255};
}

// A text drawn twice fails just as a missing one does, since the caller could not tell which line
// it got; the message lists what was drawn.
DrawnText OverlayScreen::Line(const std::string& text) const {
    const std::vector<DrawnText> found = window_.FindTexts(text);
    if (found.size() != 1) {
        std::string drawn;
        for (const DrawnText& line : Texts()) drawn += fmt::format(" \"{}\"", line.text);
        throw std::runtime_error(
            fmt::format("\"{}\" was drawn {} times; drawn:{}", text, found.size(), drawn));
    }
    return found.front();
}

// The part of the box off the screen is cut away, so fewer pixels than the box's area may come
// back, or none. On a screen 720 high, rows 10 to 30 become a rect starting at 720 - 30 = 690, 20
// high.
std::vector<Rgba> OverlayScreen::Read(const PixelBox& box) const {
    const glm::ivec2 min = glm::clamp(box.min, glm::ivec2(0), glm::ivec2(size_));
    const glm::ivec2 max = glm::clamp(box.max, glm::ivec2(0), glm::ivec2(size_));
    if (max.x <= min.x || max.y <= min.y) return {};
    // OpenGL counts rows from the bottom.
    const glm::uvec4 rect(min.x, static_cast<int>(size_.y) - max.y, max.x - min.x, max.y - min.y);
    return window_.ReadPixels(rect);
}

Rgba OverlayScreen::Pixel(glm::ivec2 at) const {
    const std::vector<Rgba> pixels = Read({at, at + glm::ivec2(1)});
    if (pixels.empty()) throw std::out_of_range("The pixel is off the screen.");
    return pixels.front();
}

// The tolerance holds for each channel separately and includes its bound; alpha is not compared.
int OverlayScreen::CountPixels(const PixelBox& box, Rgba colour, int tolerance) const {
    const std::vector<Rgba> pixels = Read(box);
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [&](const Rgba& pixel) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(pixel[c] - colour[c]) > tolerance) return false;
        }
        return true;
    }));
}

Rgba OverlayScreen::CommonColour(const PixelBox& box) const {
    std::map<Rgba, int> counts;
    for (const Rgba& pixel : Read(box)) ++counts[pixel];
    if (counts.empty()) throw std::out_of_range("The box is off the screen.");
    // Of equally frequent colours, the one that sorts first in the map wins.
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

void OverlayScreen::SavePng(const std::filesystem::path& path) const {
    std::filesystem::create_directories(path.parent_path());
    std::vector<Rgba> pixels = window_.ReadPixels({0, 0, size_.x, size_.y});
    // One byte for each of four channels matches Rgba, so the vector's memory can be handed over
    // as it is.
    vessa::proto::PixelElementSize element_size;
    element_size.set_value(vessa::proto::PixelElementSize::BYTE);
    vessa::proto::PixelStructure structure;
    structure.set_value(vessa::proto::PixelStructure::RGB_ALPHA);
    vessa::file::Image image(size_, element_size, structure);
    // Bottom row first, as the image writes it; the pixels stay ours.
    image.SetData(pixels.data());
    image.SaveImageFile(path.string());
}

// Rounds outwards so that partly covered pixels count: 10.4 to 20.2 becomes 10 to 21.
PixelBox BoxOf(const DrawnText& line) {
    return {glm::ivec2(glm::floor(line.min)), glm::ivec2(glm::ceil(line.max))};
}

// The result is opaque, and the alpha of what lies under is ignored. A channel of 200 at alpha 128
// over 100 gives 100.4 + 49.8, rounded to 150.
Rgba Blend(Rgba colour, Rgba under) {
    const double alpha = colour[3] / 255.0;
    Rgba blended{0, 0, 0, 255};
    for (int c = 0; c < 3; ++c) {
        blended[c] =
            static_cast<std::uint8_t>(std::lround(colour[c] * alpha + under[c] * (1.0 - alpha)));
    }
    return blended;
}

}  // namespace velorin::test
