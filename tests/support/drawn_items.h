#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>
#include <glm/vec2.hpp>

namespace velorin::test {

// What ImGui drew in a frame, read back from its draw data: what a player
// would read or see, where, and in which colour.

// One line of text as ImGui drew it: read back from the draw data by matching
// each textured quad with the font atlas glyph it shows, so tests see what the
// player would read, where and in which colour.
struct DrawnText {
    std::string text;
    // The owner window's name (ImGui's, e.g. "Logger/Scrolling_1A2B3C4D" for a
    // child region).
    std::string window;
    // Screen pixels, y down (SDL's mouse coordinates): the glyphs' bounds.
    glm::vec2 min = {0.0f, 0.0f};
    glm::vec2 max = {0.0f, 0.0f};
    // Red, green, blue, alpha as ImGui packs them.
    std::array<std::uint8_t, 4> colour = {0, 0, 0, 0};

    glm::vec2 Centre() const { return (min + max) * 0.5f; }
};

// An image ImGui drew (ImGui::Image): the texture and where it went.
struct DrawnImage {
    // The owner window's name.
    std::string window;
    // The ImTextureID: the OpenGL texture name with the OpenGL back end.
    std::uintptr_t texture = 0;
    // Screen pixels, y down: the image's corners, and the texture coordinates
    // drawn there.
    glm::vec2 min = {0.0f, 0.0f};
    glm::vec2 max = {0.0f, 0.0f};
    glm::vec2 uv_min = {0.0f, 0.0f};
    glm::vec2 uv_max = {0.0f, 0.0f};
};

// The lines of text in draw_data, in drawing order. Glyphs of one line follow
// each other on one baseline in one colour; a gap of invisible glyphs reads as
// that many spaces. Every font of atlas is recognised. Glyphs on either side of
// one of the breaks (screen x, such as a table's column borders) are never of
// one line.
std::vector<DrawnText> ReadDrawnTexts(const ImDrawData& draw_data, const ImFontAtlas& atlas,
                                      const std::vector<float>& breaks = {});

// The images in draw_data (every draw command of another texture than the
// font atlas), in drawing order.
std::vector<DrawnImage> ReadDrawnImages(const ImDrawData& draw_data, const ImFontAtlas& atlas);

// The same for the last frame of the current ImGui context (none before its
// first frame).
std::vector<DrawnText> ReadDrawnTexts(const std::vector<float>& breaks = {});
std::vector<DrawnImage> ReadDrawnImages();

// Only the texts of lines, or the windows images were drawn in.
std::vector<std::string> TextsOf(const std::vector<DrawnText>& lines);
std::vector<std::string> WindowsOf(const std::vector<DrawnImage>& images);

}  // namespace velorin::test
