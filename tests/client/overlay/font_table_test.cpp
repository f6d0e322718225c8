/*
 * Checks that overlay text is drawn with the font configured for its size, by comparing the height
 * of a drawn "H" with the same letter in the GUI's font atlas. A typical test opens an
 * OverlayScreen, adds a PageWindow with a font configuration, runs a frame and passes the screen
 * to CheckHeights. The table is fixed by the first parameters that succeed in making it, so tests
 * with a configuration of their own run in fresh processes and report through a returned text,
 * empty for success. The last test uses the shipped configuration and runs in the shared process.
 */
#include "client/overlay/font_table.h"

#include <memory>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "client/overlay/overlay_title.h"
#include "engine/file.h"
#include "tests/client/overlay/overlay_screen.h"
#include "tests/client/overlay/page_window.h"
#include "tests/client/test_log.h"
#include "tests/support/error_of.h"
#include "tests/support/fresh_process.h"
#include "tests/support/temp_dir.h"

namespace velorin::overlay {
namespace {

using test::ErrorOf;
using test::ExpectInFreshProcess;
using test::OverlayScreen;
using test::Page;
using test::PageWindow;

constexpr glm::uvec2 kScreen = {640, 480};
const glm::vec4 kBackground = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr char kFont[] = "asset/font/dejavu/DejaVuSans-Bold.ttf";

// The font table is made once per process: each test that sets it up runs in
// a fresh process.

proto::ClientParameter Parameter(
    const std::string& font_file,
    std::initializer_list<std::pair<proto::TextSizeEnum, double>> sizes) {
    proto::ClientParameter parameter;
    parameter.set_font_file(font_file);
    // The entries keep the order of the list, which matters when a size is named twice.
    for (const auto& [size, pixels] : sizes) {
        proto::FontSize* font_size = parameter.add_font_sizes();
        font_size->set_text_size_enum(size);
        font_size->set_size(pixels);
    }
    return parameter;
}

// "H" in each text size, one line each.
const proto::PageDescription& SizesPage() {
    // Parsed once per process and kept, so the returned reference stays valid. The lines come in
    // the order small, medium, title, which CheckHeights relies on.
    static const proto::PageDescription page = Page(R"({"page_elements": [
        {"text": {"text": "H", "color": {"x": 1, "w": 1}, "position": {"x": 0.1, "y": 0.1},
                  "text_size_enum": "TEXT_SIZE_SMALL"}},
        {"text": {"text": "H", "color": {"y": 1, "w": 1}, "position": {"x": 0.3, "y": 0.1},
                  "text_size_enum": "TEXT_SIZE_MEDIUM"}},
        {"text": {"text": "H", "color": {"z": 1, "w": 1}, "position": {"x": 0.5, "y": 0.1},
                  "text_size_enum": "TEXT_SIZE_TITLE"}}]})");
    return page;
}

// The height of "H" in the atlas font of that many pixels (other than the
// GUI's default font, the first), or in the default font for 0.
float GlyphHeight(float pixels) {
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    for (int i = 0; i < fonts.Size; ++i) {
        // The sizes asked for are whole numbers, which a float holds exactly, so == finds them.
        // Font 0 is skipped for a real size, so the default font cannot pass for a configured one
        // that happens to have the same size.
        if ((pixels == 0.0f && i == 0) || (i > 0 && fonts[i]->FontSize == pixels)) {
            const ImFontGlyph* glyph = fonts[i]->FindGlyph('H');
            return glyph->Y1 - glyph->Y0;
        }
    }
    // No drawn letter has this height, so a font absent from the atlas shows up as a mismatch in
    // CheckHeights.
    return -1.0f;
}

// How the drawn "H" of each size compares with the fonts they should be, 0
// meaning the default font; "" when all match.
std::string CheckHeights(const OverlayScreen& screen, float small, float medium, float title) {
    const auto texts = screen.Texts();
    // Checked first because the loop below indexes three texts.
    if (texts.size() != 3) return fmt::format("{} lines drawn", texts.size());
    std::string problems;
    const float expected[] = {small, medium, title};
    const char* names[] = {"small", "medium", "title"};
    for (int i = 0; i < 3; ++i) {
        const float drawn = texts[i].max.y - texts[i].min.y;
        // The problems are collected rather than returned at the first one, so a single failure
        // names each size that is wrong.
        if (drawn != GlyphHeight(expected[i])) {
            problems += fmt::format("{} is {} pixels high, not the {} of the {} pixel font; ",
                                    names[i], drawn, GlyphHeight(expected[i]), expected[i]);
        }
    }
    return problems;
}

TEST(FontTableTest, EachSizeDrawsWithItsFontAndASizeWithoutOneWithTheDefault) {
    ExpectInFreshProcess([] {
        OverlayScreen screen(kScreen, kBackground);
        const auto parameter =
            Parameter(kFont, {{proto::TEXT_SIZE_SMALL, 20.0}, {proto::TEXT_SIZE_TITLE, 80.0}});
        screen.Add(std::make_unique<PageWindow>("sizes", parameter, SizesPage()));
        screen.Frame();
        // The default font and the two configured ones make three. The text is wrapped in
        // std::string because a lambda's return statements must agree on one type, and
        // CheckHeights returns a std::string.
        if (ImGui::GetIO().Fonts->Fonts.Size != 3) return std::string("not three fonts");
        // The medium size has no entry, so 0 asks for the default font there.
        return CheckHeights(screen, 20.0f, 0.0f, 80.0f);
    });
}

TEST(FontTableTest, WithoutSizesEveryTextHasTheDefaultFontAndNoFileIsNeeded) {
    ExpectInFreshProcess([] {
        OverlayScreen screen(kScreen, kBackground);
        // The path leads nowhere, which does no harm as long as no size asks for the file.
        screen.Add(std::make_unique<PageWindow>("sizes", Parameter("asset/font/missing.ttf", {}),
                                                SizesPage()));
        screen.Frame();
        if (ImGui::GetIO().Fonts->Fonts.Size != 1) return std::string("fonts were added");
        return CheckHeights(screen, 0.0f, 0.0f, 0.0f);
    });
}

TEST(FontTableTest, TheLaterOfTwoEntriesForASizeDecides) {
    // With 20 and then 60 for the small size, the atlas holds the default font and both of these,
    // while the small text is drawn at 60. The other two sizes fall back to the default.
    ExpectInFreshProcess([] {
        OverlayScreen screen(kScreen, kBackground);
        const auto parameter =
            Parameter(kFont, {{proto::TEXT_SIZE_SMALL, 20.0}, {proto::TEXT_SIZE_SMALL, 60.0}});
        screen.Add(std::make_unique<PageWindow>("sizes", parameter, SizesPage()));
        screen.Frame();
        // Both stay in the atlas.
        if (ImGui::GetIO().Fonts->Fonts.Size != 3) return std::string("not three fonts");
        return CheckHeights(screen, 60.0f, 0.0f, 0.0f);
    });
}

TEST(FontTableTest, LaterParametersDoNotChangeTheTable) {
    ExpectInFreshProcess([] {
        OverlayScreen screen(kScreen, kBackground);
        // The first request settles the table for the rest of the process: 20 pixels for the small
        // size and nothing else.
        FontTable& table = FontTable::Instance(Parameter(kFont, {{proto::TEXT_SIZE_SMALL, 20.0}}));
        // Another font, even one that does not exist, and other sizes.
        const auto later = Parameter("asset/font/missing.ttf", {{proto::TEXT_SIZE_SMALL, 60.0},
                                                                {proto::TEXT_SIZE_TITLE, 80.0}});
        // Comparing addresses shows that it is the same object and not an equal copy. The missing
        // file does not throw here, since the table already exists.
        if (&FontTable::Instance(later) != &table) return std::string("a second table");
        screen.Add(std::make_unique<PageWindow>("sizes", later, SizesPage()));
        screen.Frame();
        // The window was given 60 and 80, but the small text keeps its 20 and the title stays with
        // the default font.
        return CheckHeights(screen, 20.0f, 0.0f, 0.0f);
    });
}

TEST(FontTableTest, AMissingFontFileStopsTheFirstOverlayWithItsPath) {
    ExpectInFreshProcess([] {
        OverlayScreen screen(kScreen, kBackground);
        // The error must come out of the constructor: the title is a temporary that is never added
        // to the screen or drawn.
        const std::string error = ErrorOf([] {
            OverlayTitle("overlay_title",
                         Parameter("asset/font/missing.ttf", {{proto::TEXT_SIZE_SMALL, 20.0}}),
                         SizesPage());
        });
        if (error != "Could not find any element: [asset/font/missing.ttf].") {
            return "the error was: " + error;
        }
        // Nothing was made: the next request makes the table.
        screen.Add(std::make_unique<PageWindow>(
            "sizes", Parameter(kFont, {{proto::TEXT_SIZE_SMALL, 20.0}}), SizesPage()));
        screen.Frame();
        return CheckHeights(screen, 20.0f, 0.0f, 0.0f);
    });
}

TEST(FontTableTest, AFileThatIsNoFontGivesTheDefaultFontAndAWarning) {
    ExpectInFreshProcess([] {
        const test::TempDir dir;
        // The file exists, so the lookup succeeds and only reading it as a font can fail. That
        // case falls back with a warning, unlike a missing file, which throws.
        const auto not_a_font = dir.WriteFile("font/not_a_font.ttf", "only some text, no font");
        OverlayScreen screen(kScreen, kBackground);
        // Set before the window is made, so the count includes a warning logged at that point.
        const test::LogMark mark;
        screen.Add(std::make_unique<PageWindow>(
            "sizes", Parameter(not_a_font.string(), {{proto::TEXT_SIZE_SMALL, 20.0}}),
            SizesPage()));
        screen.Frame();
        const std::string warning = fmt::format(
            "The TEXT_SIZE_SMALL overlay font is the default font: Not a TrueType font: {}",
            not_a_font.string());
        // The warning must appear exactly once, so both a missing and a repeated one fail.
        if (mark.Count(warning) != 1) return "no warning: " + warning;
        return CheckHeights(screen, 0.0f, 0.0f, 0.0f);
    });
}

// The game's table (the process's, whichever test made it) in GUI contexts
// made and destroyed one after the other.
TEST(FontTableTest, EachGuiContextGetsTheFontsAndLosesThemWithIt) {
    // One line in the title size is enough here, as the question is when the fonts arrive and not
    // which size gets which font.
    const proto::PageDescription title_page = Page(R"({"page_elements": [
        {"text": {"text": "H", "color": {"x": 1, "w": 1}, "position": {"x": 0.1, "y": 0.1},
                  "text_size_enum": "TEXT_SIZE_TITLE"}}]})");
    const auto drawn_height = [](const OverlayScreen& screen) {
        const auto texts = screen.Texts();
        return texts.size() == 1 ? texts[0].max.y - texts[0].min.y : -1.0f;
    };
    // The index 3 is an assumption about the shipped parameter; the assertion that follows stops
    // the test if the entry there is not the title's.
    const float title_pixels = static_cast<float>(test::ShippedParameter().font_sizes(3).size());
    ASSERT_EQ(test::ShippedParameter().font_sizes(3).text_size_enum(), proto::TEXT_SIZE_TITLE);

    // Each round's screen is destroyed at the end of the loop body, so the second round draws in a
    // new context with a table that already served the first.
    for (int round = 0; round < 2; ++round) {
        OverlayScreen screen(kScreen, kBackground);
        screen.Add(std::make_unique<PageWindow>("title", test::ShippedParameter(), title_page));
        screen.Frame();
        EXPECT_EQ(drawn_height(screen), GlyphHeight(title_pixels)) << "round " << round;
    }

    // Made while no GUI context exists, then drawn in a new one: the fonts
    // come at the start of the frame after the first.
    ASSERT_EQ(ImGui::GetCurrentContext(), nullptr);
    auto early = std::make_unique<PageWindow>("title", test::ShippedParameter(), title_page);
    OverlayScreen screen(kScreen, kBackground);
    screen.Add(std::move(early));
    screen.Frame();
    // The 0 asks for the default font, which the first frame still uses.
    EXPECT_EQ(drawn_height(screen), GlyphHeight(0.0f));
    screen.Frame();
    EXPECT_EQ(drawn_height(screen), GlyphHeight(title_pixels));
    // The font texture was made anew with the new fonts: the letter shows.
    const test::PixelBox box = test::BoxOf(screen.Line("H"));
    // The letter is pure red on black. It does not fill its box, so a quarter of the area is asked
    // for, with a tolerance of 8 in the colour. The height alone would not show whether the
    // texture really holds the letter.
    const int area = (box.max.x - box.min.x) * (box.max.y - box.min.y);
    EXPECT_GT(screen.CountPixels(box, {255, 0, 0, 255}, 8), area / 4);
}

}  // namespace
}  // namespace velorin::overlay
