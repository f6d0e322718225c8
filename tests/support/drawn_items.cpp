/*
 * Turns ImGui's finished draw data back into the lines of text and the images it shows, so that
 * tests can read the screen. For text, GlyphTable recognises glyph quads by their texture
 * coordinates and a LineReader for each draw list joins neighbouring quads into lines. Images come
 * from the draw commands that use a texture other than the font atlas. The overloads without draw
 * data read the current ImGui context, so they belong after ImGui::Render and before the next
 * frame begins.
 */
#include "tests/support/drawn_items.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include <imgui_internal.h>
#include <glm/common.hpp>

namespace velorin::test {

namespace {

// Points into the atlas, so it must not outlive it or a rebuild of its fonts. The font is kept for
// the width of its space.
struct KnownGlyph {
    const ImFontGlyph* glyph;
    const ImFont* font;
};

// Every visible glyph of the atlas, by the texture corner its quads start at.
class GlyphTable {
  public:
    // Invisible glyphs such as the space draw no quad, so they are left out here and spaces are
    // worked out from gaps later. If two glyphs share a corner, emplace keeps the first.
    explicit GlyphTable(const ImFontAtlas& atlas) {
        for (const ImFont* font : atlas.Fonts) {
            for (const ImFontGlyph& glyph : font->Glyphs) {
                if (glyph.Visible)
                    glyphs_.emplace(std::pair(glyph.U0, glyph.V0), KnownGlyph{&glyph, font});
            }
        }
    }

    // The glyph drawn by the four vertices at quad, if they are one glyph
    // quad: corners in ImGui's order with the glyph's texture coordinates and
    // one colour.
    std::optional<KnownGlyph> Match(const ImDrawVert* quad, int available) const {
        if (available < 4) return std::nullopt;
        // Exact comparison of floats works because ImGui copies the glyph's coordinates into the
        // vertices unchanged.
        const auto it = glyphs_.find(std::pair(quad[0].uv.x, quad[0].uv.y));
        if (it == glyphs_.end()) return std::nullopt;
        const ImFontGlyph& glyph = *it->second.glyph;
        const bool corners = quad[1].uv.x == glyph.U1 && quad[1].uv.y == glyph.V0 &&
                             quad[2].uv.x == glyph.U1 && quad[2].uv.y == glyph.V1 &&
                             quad[3].uv.x == glyph.U0 && quad[3].uv.y == glyph.V1;
        const bool one_colour =
            quad[1].col == quad[0].col && quad[2].col == quad[0].col && quad[3].col == quad[0].col;
        if (!corners || !one_colour) return std::nullopt;
        return it->second;
    }

  private:
    std::map<std::pair<float, float>, KnownGlyph> glyphs_;
};

// The shifts come from ImGui, so the result is red, green, blue, alpha however the colour is
// packed. In the default layout 0xFF0000FF gives 255, 0, 0, 255.
std::array<std::uint8_t, 4> Unpack(ImU32 colour) {
    return {static_cast<std::uint8_t>(colour >> IM_COL32_R_SHIFT),
            static_cast<std::uint8_t>(colour >> IM_COL32_G_SHIFT),
            static_cast<std::uint8_t>(colour >> IM_COL32_B_SHIFT),
            static_cast<std::uint8_t>(colour >> IM_COL32_A_SHIFT)};
}

// Collects the glyphs of one draw list into lines.
class LineReader {
  public:
    LineReader(std::string window, std::vector<DrawnText>& lines, const std::vector<float>& breaks)
        : window_(std::move(window)), lines_(lines), breaks_(breaks) {}
    // The last line of a list has no later vertex to end it, so it is stored here. The vector
    // behind lines_ must still exist then.
    ~LineReader() { Close(); }
    // A copy would store the same open line a second time when destroyed.
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    void Add(const KnownGlyph& known, const ImDrawVert* quad) {
        const ImFontGlyph& glyph = *known.glyph;
        // Drawn height over the glyph's own height: 20 pixels for a glyph 10 high gives 2.
        const float scale = (quad[2].pos.y - quad[0].pos.y) / (glyph.Y1 - glyph.Y0);
        // Where the pen stood and the top of the line, undoing the glyph's offsets.
        const float pen = quad[0].pos.x - glyph.X0 * scale;
        const float top = quad[0].pos.y - glyph.Y0 * scale;
        const auto colour = Unpack(quad[0].col);
        const bool continues = open_ && colour == line_.colour && std::abs(top - top_) < 0.5f &&
                               pen > pen_ - 0.5f && !BreakBetween(pen_, pen);
        if (continues) {
            const float space = known.font->GetCharAdvance(' ') * scale;
            // The gap since the last glyph's advance, in spaces: from 50 to 57 with a space of 3.5
            // makes 2. Rounding drops small shifts, and the max keeps a slight step back from
            // turning into a huge unsigned count.
            const long spaces = std::lround((pen - pen_) / space);
            line_.text.append(static_cast<std::size_t>(std::max(0L, spaces)), ' ');
        } else {
            Close();
            line_ = DrawnText{"",
                              window_,
                              {quad[0].pos.x, quad[0].pos.y},
                              {quad[2].pos.x, quad[2].pos.y},
                              colour};
            top_ = top;
            open_ = true;
        }
        // Room for the four bytes of the longest UTF-8 character and the closing null.
        char utf8[5];
        line_.text += ImTextCharToUtf8(utf8, glyph.Codepoint);
        line_.min = glm::min(line_.min, glm::vec2(quad[0].pos.x, quad[0].pos.y));
        line_.max = glm::max(line_.max, glm::vec2(quad[2].pos.x, quad[2].pos.y));
        pen_ = pen + glyph.AdvanceX * scale;
    }

    // Anything but a glyph ends the line.
    void Close() {
        if (open_) lines_.push_back(line_);
        open_ = false;
    }

  private:
    // Splits texts that share a height, such as table columns: with a break at 120, a glyph at 130
    // after a pen at 100 starts a new line. Both ends count.
    bool BreakBetween(float left, float right) const {
        return std::any_of(breaks_.begin(), breaks_.end(),
                           [&](float at) { return left <= at && at <= right; });
    }

    std::string window_;
    std::vector<DrawnText>& lines_;
    const std::vector<float>& breaks_;
    DrawnText line_;
    bool open_ = false;
    float top_ = 0.0f;
    float pen_ = 0.0f;
};

}  // namespace

std::vector<DrawnText> ReadDrawnTexts(const ImDrawData& draw_data, const ImFontAtlas& atlas,
                                      const std::vector<float>& breaks) {
    const GlyphTable glyphs(atlas);
    std::vector<DrawnText> lines;
    for (int list_index = 0; list_index < draw_data.CmdListsCount; ++list_index) {
        const ImDrawList& list = *draw_data.CmdLists[list_index];
        // Made anew for each list, so a line never runs from one list into the next; its
        // destructor stores the last line at the end of each pass.
        LineReader reader(list._OwnerName ? list._OwnerName : "", lines, breaks);
        const ImDrawVert* vertices = list.VtxBuffer.Data;
        for (int i = 0; i < list.VtxBuffer.Size;) {
            if (const auto known = glyphs.Match(vertices + i, list.VtxBuffer.Size - i)) {
                reader.Add(*known, vertices + i);
                i += 4;
            } else {
                reader.Close();
                // Other shapes have any number of vertices, so a glyph quad can start at any
                // offset and the search moves on by one.
                ++i;
            }
        }
    }
    return lines;
}

std::vector<DrawnImage> ReadDrawnImages(const ImDrawData& draw_data, const ImFontAtlas& atlas) {
    std::vector<DrawnImage> images;
    for (int list_index = 0; list_index < draw_data.CmdListsCount; ++list_index) {
        const ImDrawList& list = *draw_data.CmdLists[list_index];
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.TextureId == atlas.TexID || command.ElemCount == 0) continue;
            // ImGui::Image draws a quad of six indices: the first names the
            // top left corner, the third the bottom right one.
            for (unsigned int quad = 0; quad + 6 <= command.ElemCount; quad += 6) {
                const ImDrawIdx* indices = list.IdxBuffer.Data + command.IdxOffset + quad;
                // Indices count from the command's own vertex offset, so it must be added to reach
                // the right vertex in the list's buffer.
                const ImDrawVert& top_left = list.VtxBuffer[command.VtxOffset + indices[0]];
                const ImDrawVert& bottom_right = list.VtxBuffer[command.VtxOffset + indices[2]];
                images.push_back({list._OwnerName ? list._OwnerName : "",
                                  reinterpret_cast<std::uintptr_t>(command.TextureId),
                                  {top_left.pos.x, top_left.pos.y},
                                  {bottom_right.pos.x, bottom_right.pos.y},
                                  {top_left.uv.x, top_left.uv.y},
                                  {bottom_right.uv.x, bottom_right.uv.y}});
            }
        }
    }
    return images;
}

std::vector<DrawnText> ReadDrawnTexts(const std::vector<float>& breaks) {
    const ImDrawData* draw_data = ImGui::GetDrawData();
    // ImGui gives null when no frame has been rendered, which reads as nothing drawn.
    if (draw_data == nullptr) return {};
    return ReadDrawnTexts(*draw_data, *ImGui::GetIO().Fonts, breaks);
}

std::vector<DrawnImage> ReadDrawnImages() {
    const ImDrawData* draw_data = ImGui::GetDrawData();
    if (draw_data == nullptr) return {};
    return ReadDrawnImages(*draw_data, *ImGui::GetIO().Fonts);
}

std::vector<std::string> TextsOf(const std::vector<DrawnText>& lines) {
    std::vector<std::string> texts;
    for (const DrawnText& line : lines) texts.push_back(line.text);
    return texts;
}

// One entry for each image, in drawing order, so a window with two images is named twice.
std::vector<std::string> WindowsOf(const std::vector<DrawnImage>& images) {
    std::vector<std::string> windows;
    for (const DrawnImage& image : images) windows.push_back(image.window);
    return windows;
}

}  // namespace velorin::test
