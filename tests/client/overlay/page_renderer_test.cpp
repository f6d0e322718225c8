/*
 * These tests check how a page, written as JSON in each test, turns into texts, shapes and images
 * on the screen. The fixture's Draw parses the page, puts it in a window in place of the last one
 * and draws one frame; a callback may give the renderer variables, texts and images for it. The
 * results are then read either as ImGui's drawn texts and images or as pixels of the screen. Pages
 * that can't be drawn throw out of Draw, and the tests compare the whole message.
 */
#include "client/overlay/page_renderer.h"

#include <cfloat>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/bind_interface.h"
#include "tests/client/overlay/overlay_screen.h"
#include "tests/client/overlay/page_window.h"
#include "tests/client/overlay/parser_message.h"
#include "tests/support/case_name.h"
#include "tests/support/error_of.h"

namespace velorin::overlay {
namespace {

using test::CaseName;
using test::DrawnImage;
using test::DrawnText;
using test::ErrorOf;
using test::OverlayScreen;
using test::Page;
using test::PageWindow;
using test::ParserMessage;
using test::Rgba;
using test::ShippedParameter;
using test::TextsOf;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Page positions are fractions of this size, so the round fractions used below land on whole
// pixels: 0.25 is 200 across and 150 down.
constexpr glm::uvec2 kScreen = {800, 600};
// Differs from both red and green, so a pixel outside a shape can't be mistaken for one inside.
const glm::vec4 kBackground = {0.1f, 0.1f, 0.2f, 1.0f};
constexpr Rgba kRed = {255, 0, 0, 255};
constexpr Rgba kGreen = {0, 255, 0, 255};

// The extent ImGui gives text in the overlay font of that many pixels.
ImVec2 TextExtent(const std::string& text, float pixels) {
    // The fonts belong to the current ImGui context, so a screen must exist before this is called.
    for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
        if (font->FontSize == pixels) {
            // FLT_MAX and 0 mean no width limit and no wrapping: the extent is that of one
            // unbroken line.
            return font->CalcTextSizeA(pixels, FLT_MAX, 0.0f, text.c_str());
        }
    }
    // Measuring with a font of another size would give wrong expectations without a word, so a
    // missing size stops the test.
    throw std::runtime_error("No font of that size.");
}

class PageRendererTest : public testing::Test {
  protected:
    // Draws one frame of the page (replacing the last one).
    void Draw(const std::string& page_json, PageWindow::Variables variables = {}) {
        // The window's name is fixed, so the old one goes before the new one is added. This also
        // clears away a page whose last frame threw, which lets a test call Draw again after an
        // error.
        screen_.Window().Gui().DeleteWindow("page");
        // The GUI owns the window; window_ only points at it, and changes with each Draw.
        window_ = &screen_.Add(std::make_unique<PageWindow>("page", ShippedParameter(),
                                                            Page(page_json), std::move(variables)));
        screen_.Frame();
    }

    OverlayScreen screen_{kScreen, kBackground};
    // Null until the first Draw. Tests use it to change the variables and draw the same page again
    // without parsing it anew.
    PageWindow* window_ = nullptr;
};

struct AlignmentCase {
    std::string name;
    // Raw JSON, put into the page without quotes of its own. The names therefore carry their
    // quotes, and a bare number can stand for a value the enum doesn't have.
    std::string alignment;
    // The offset as fractions of the text's width and height.
    glm::vec2 fraction;

    // googletest finds this by the argument's type and prints the case's name in failures instead
    // of the bytes of the struct.
    friend void PrintTo(const AlignmentCase& c, std::ostream* os) { *os << c.name; }
};

class TextAlignmentTest : public PageRendererTest,
                          public testing::WithParamInterface<AlignmentCase> {};

// The red text has no alignment and so serves as the reference for where the position itself lies.
TEST_P(TextAlignmentTest, ThePositionIsThatPointOfTheText) {
    // The same text, red at the top left and green aligned, at one position.
    Draw(R"({"name": "alignment", "page_elements": [
        {"text": {"text": "Ag", "color": {"x": 1, "w": 1}, "position": {"x": 0.5, "y": 0.5},
                  "text_size_enum": "TEXT_SIZE_MEDIUM"}},
        {"text": {"text": "Ag", "color": {"y": 1, "w": 1}, "position": {"x": 0.5, "y": 0.5},
                  "text_size_enum": "TEXT_SIZE_MEDIUM", "alignment_enum": )" +
         GetParam().alignment + "}}]}");
    // Texts come in the order of drawing, which is the page's order: red is 0, green is 1.
    const std::vector<DrawnText> texts = screen_.Texts();
    ASSERT_EQ(texts.size(), 2u);
    // The medium size is the 24 pixel font; the extent must be measured in the same font the page
    // draws with.
    const ImVec2 extent = TextExtent("Ag", 24.0f);
    // How far the green text was moved left and up from the position. With an extent of 30 x 24
    // pixels, the centred case gives (15, 12).
    const glm::vec2 offset = texts[0].min - texts[1].min;
    // ImGui puts text on whole pixels.
    EXPECT_NEAR(offset.x, GetParam().fraction.x * extent.x, 1.0f);
    EXPECT_NEAR(offset.y, GetParam().fraction.y * extent.y, 1.0f);
    // Makes sure the second text is the aligned one, without which the sign of the offset would
    // mean nothing.
    EXPECT_EQ(texts[1].colour, kGreen);
}

// The nine alignments pair the fractions 0, 0.5 and 1 on each axis. A number outside the enum is
// no error and places the text as the top left does.
INSTANTIATE_TEST_SUITE_P(
    Alignments, TextAlignmentTest,
    testing::Values(AlignmentCase{"TopLeft", R"("ALIGNMENT_TOP_LEFT")", {0.0f, 0.0f}},
                    AlignmentCase{"Top", R"("ALIGNMENT_TOP")", {0.5f, 0.0f}},
                    AlignmentCase{"TopRight", R"("ALIGNMENT_TOP_RIGHT")", {1.0f, 0.0f}},
                    AlignmentCase{"CenterLeft", R"("ALIGNMENT_CENTER_LEFT")", {0.0f, 0.5f}},
                    AlignmentCase{"Center", R"("ALIGNMENT_CENTER")", {0.5f, 0.5f}},
                    AlignmentCase{"CenterRight", R"("ALIGNMENT_CENTER_RIGHT")", {1.0f, 0.5f}},
                    AlignmentCase{"BottomLeft", R"("ALIGNMENT_BOTTOM_LEFT")", {0.0f, 1.0f}},
                    AlignmentCase{"Bottom", R"("ALIGNMENT_BOTTOM")", {0.5f, 1.0f}},
                    AlignmentCase{"BottomRight", R"("ALIGNMENT_BOTTOM_RIGHT")", {1.0f, 1.0f}},
                    AlignmentCase{"UnknownValue", "42", {0.0f, 0.0f}}),
    CaseName());

TEST_F(PageRendererTest, AShadowIsTheTextAgainAtItsOffsetDrawnFirst) {
    Draw(R"({"page_elements": [
        {"text": {"text": "Shadow", "color": {"x": 1, "w": 1},
                  "position_string": {"x": "0.25", "y": "0.5"},
                  "decorations": [{"offset": {"x": 0.01, "y": 0.02}, "color": {"w": 0.5},
                                   "decoration_enum": "DECORATION_SHADOW"}]}}]})");
    const std::vector<DrawnText> texts = screen_.Texts();
    ASSERT_THAT(TextsOf(texts), ElementsAre("Shadow", "Shadow"));
    // The shadow's colour sets only alpha, so red, green and blue are 0. Alpha 0.5 * 255 = 127.5
    // rounds up to 128.
    EXPECT_EQ(texts[0].colour, (Rgba{0, 0, 0, 128}));
    // The text itself has to come second, so that it covers its shadow where the two overlap.
    EXPECT_EQ(texts[1].colour, kRed);
    // 0.01 and 0.02 of 800 x 600 pixels.
    EXPECT_NEAR(texts[0].min.x - texts[1].min.x, 8.0f, 0.01f);
    EXPECT_NEAR(texts[0].min.y - texts[1].min.y, 12.0f, 0.01f);
}

TEST_F(PageRendererTest, AnOutlineIsAPlateBehindTheTextWiderByItsOffset) {
    // Top left at (200, 300); the plate reaches 20 x 30 pixels further out.
    Draw(R"({"page_elements": [
        {"text": {"text": "Plate", "color": {"x": 1, "w": 1}, "position": {"x": 0.25, "y": 0.5},
                  "text_size_enum": "TEXT_SIZE_LARGE",
                  "decorations": [{"offset_string": {"x": "0.025", "y": "0.05"},
                                   "color_string": {"red": "0", "green": "1", "blue": "0",
                                                    "alpha": "1"},
                                   "decoration_enum": "DECORATION_OUTLINE"}]}}]})");
    // The large size is the 32 pixel font.
    const ImVec2 extent = TextExtent("Plate", 32.0f);
    // The plate's far corner: the text's start plus its extent plus the outline's offset, 0.025 *
    // 800 = 20 across and 0.05 * 600 = 30 down. The cast drops the width's fraction, which is why
    // the checks at this corner stay two pixels clear of it.
    const glm::ivec2 far(200 + static_cast<int>(extent.x) + 20, 300 + 32 + 30);
    // The near corner is at (200 - 20, 300 - 30) = (180, 270). This is one pixel inside it, and
    // (178, 268) below is two outside.
    EXPECT_EQ(screen_.Pixel({181, 271}), kGreen);
    EXPECT_EQ(screen_.Pixel(far - 2), kGreen);
    EXPECT_EQ(screen_.Pixel({178, 268}), screen_.Background());
    EXPECT_EQ(screen_.Pixel(far + 2), screen_.Background());
    // With tolerance 0 only pixels of pure red count, not the blended edges of the letters.
    // Finding more than 50 shows that the text lies over the plate and is not hidden by it.
    EXPECT_GT(screen_.CountPixels(test::BoxOf(screen_.Line("Plate")), kRed, 0), 50);
}

TEST_F(PageRendererTest, ARectangleFillsItsSizeAndAlignsByLessThanAPixel) {
    // Aligned at its bottom right, it still starts at its position: the
    // alignment subtracts a quarter of a pixel.
    Draw(R"({"page_elements": [
        {"rect_filled": {"position": {"x": 0.5, "y": 0.5}, "size": {"x": 0.25, "y": 0.25},
                         "color": {"x": 1, "w": 1}, "rounding": 8,
                         "alignment_enum": "ALIGNMENT_BOTTOM_RIGHT"}},
        {"rect_filled": {"position_string": {"x": "0.1", "y": "0.1"},
                         "size_string": {"x": "0.05 * 2", "y": "0.1"},
                         "color_string": {"red": "0", "green": "1", "blue": "0",
                                          "alpha": "1"}}}]})");
    // The first from (400, 300) to (600, 450), square corners.
    EXPECT_EQ(screen_.Pixel({400, 300}), kRed);
    // The far corner is probed a little inside and a little outside its edge, which leaves room
    // for the quarter pixel the alignment takes away.
    EXPECT_EQ(screen_.Pixel({598, 448}), kRed);
    EXPECT_EQ(screen_.Pixel({398, 298}), screen_.Background());
    EXPECT_EQ(screen_.Pixel({601, 451}), screen_.Background());
    // The second from (80, 60) to (160, 120).
    EXPECT_EQ(screen_.Pixel({81, 61}), kGreen);
    // The width "0.05 * 2" is worked out as an expression: 0.1 * 800 = 80 pixels, next to a height
    // of 0.1 * 600 = 60.
    EXPECT_EQ(screen_.Pixel({158, 118}), kGreen);
    EXPECT_EQ(screen_.Pixel({162, 90}), screen_.Background());
}

TEST_F(PageRendererTest, ALineJoinsItsEndsWithItsThickness) {
    Draw(R"({"page_elements": [
        {"line": {"start": {"x": 0.25, "y": 0.5}, "end_string": {"x": "0.75", "y": "0.5"},
                  "color": {"y": 1, "w": 1}, "thickness": 6}}]})");
    // The line runs from (200, 300) to (600, 300), with one end given as numbers and the other as
    // expressions. Six pixels thick, it covers about 297 to 303 down.
    EXPECT_EQ(screen_.Pixel({400, 300}), kGreen);
    EXPECT_EQ(screen_.Pixel({210, 299}), kGreen);
    // Three pixels beyond the half thickness. The two checks after this one lie ten pixels past
    // either end, so the line must not reach beyond its ends.
    EXPECT_EQ(screen_.Pixel({400, 306}), screen_.Background());
    EXPECT_EQ(screen_.Pixel({190, 300}), screen_.Background());
    EXPECT_EQ(screen_.Pixel({610, 300}), screen_.Background());
}

TEST_F(PageRendererTest, AnImageShowsItsTextureOnlyWhileRegistered) {
    vessa::LevelInterface& level = screen_.Window().Device().GetLevel();
    // Borrows the texture of the level's background picture, so that the image drawn below has a
    // real one. The cast to a reference throws if the texture can't give its id, where a pointer
    // would be null.
    const auto texture =
        static_cast<std::uintptr_t>(dynamic_cast<const vessa::BindInterface&>(
                                        level.GetTextureFromId(level.GetIdFromName("background")))
                                        .GetId());
    // Keeps the images on ImGui's foreground list, where the page's image is expected, so that
    // images of other windows don't disturb the count.
    const auto in_foreground = [] {
        std::vector<DrawnImage> images;
        for (const DrawnImage& image : test::ReadDrawnImages()) {
            if (image.window == "##Foreground") images.push_back(image);
        }
        return images;
    };
    // "nothing" has no other field: an image not registered is not looked at.
    Draw(R"({"page_elements": [
        {"image": {"image": "nothing"}},
        {"image": {"image": "logo", "position": {"x": 0.1, "y": 0.1},
                   "size": {"x": 0.2, "y": 0.1}}}]})",
         [texture](PageRenderer& renderer) {
             // ImGui hands the texture id through without looking into it, so the number can
             // travel as an ImTextureID and is compared as a number again below.
             renderer.SetImage("logo", reinterpret_cast<ImTextureID>(texture));
         });
    const std::vector<DrawnImage> images = in_foreground();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].texture, texture);
    // Position and size are fractions of the screen: (0.1 * 800, 0.1 * 600) = (80, 60), and the
    // far corner adds 160 x 60 pixels.
    EXPECT_EQ(images[0].min, glm::vec2(80.0f, 60.0f));
    EXPECT_EQ(images[0].max, glm::vec2(240.0f, 120.0f));
    // The corners (0, 0) and (1, 1) mean that the whole texture is shown, unflipped.
    EXPECT_EQ(images[0].uv_min, glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(images[0].uv_max, glm::vec2(1.0f, 1.0f));

    // Registrations last one frame.
    window_->SetVariables({});
    // The same page is drawn again, now with nobody registering "logo". It must be passed over
    // just as "nothing" was, without an error.
    screen_.Frame();
    EXPECT_THAT(in_foreground(), IsEmpty());
}

struct ListCase {
    std::string name;
    // An expression, put between the quotes of element_count, so it can be a number, a variable or
    // a sum.
    std::string count;
    std::vector<std::string> entries;

    // Names the case in googletest's output, as for the alignment cases.
    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

class ListTest : public PageRendererTest, public testing::WithParamInterface<ListCase> {};

TEST_P(ListTest, DrawsItsElementsForEachWholeEntry) {
    Draw(R"({"page_elements": [
        {"list": {"element_count": ")" +
             GetParam().count + R"(", "element_index": "<index>", "page_elements": [
            {"text": {"text": "entry <index>", "color": {"x": 1, "w": 1},
                      "position_string": {"x": "0.1", "y": "0.1 + 0.05 * <index>"}}}]}}]})",
         [](PageRenderer& renderer) { renderer.SetVariable("character_count", 2.0); });
    // A count with a fraction is cut down, not rounded: 2.9 gives entries 0 and 1. For an empty
    // list of entries the matcher accepts only a frame without texts.
    EXPECT_THAT(TextsOf(screen_.Texts()), ElementsAreArray(GetParam().entries));
}

// Counts of zero, below zero and NaN, which sqrt(-1) gives, draw nothing and are no error. The
// variable character_count is set to 2 in each case, but only one case uses it.
INSTANTIATE_TEST_SUITE_P(
    Counts, ListTest,
    testing::Values(ListCase{"Three", "3", {"entry 0", "entry 1", "entry 2"}},
                    ListCase{"TwoPointNine", "2.9", {"entry 0", "entry 1"}},
                    ListCase{"AVariable", "character_count", {"entry 0", "entry 1"}},
                    ListCase{"Zero", "0", {}}, ListCase{"Negative", "-1", {}},
                    ListCase{"NotANumber", "sqrt(-1)", {}}),
    CaseName());

// A count of a billion once drew for minutes and a few million took gigabytes
// of vertices; above a thousand entries a list is refused.
TEST_F(PageRendererTest, AListDrawsAtMostAThousandEntries) {
    // All entries share one position, so that each of them is on the screen and can be counted
    // however many there are.
    const auto page = [](const std::string& count) {
        return R"({"name": "hud", "page_elements": [
            {"list": {"element_count": ")" +
               count + R"(", "element_index": "#", "page_elements": [
                {"text": {"text": "entry #", "color": {"x": 1, "w": 1},
                          "position": {"x": 0.1, "y": 0.1}}}]}}]})";
    };
    Draw(page("1000"));
    const std::vector<DrawnText> texts = screen_.Texts();
    // Exactly a thousand is still allowed. Indices start at 0, so the last entry is 999.
    ASSERT_EQ(texts.size(), 1000u);
    EXPECT_EQ(texts.back().text, "entry 999");

    // Each pair is the count as the page writes it and as the message shows it. 1001 is the first
    // one refused. 1e300 and infinity, which 1e308 * 10 overflows to, fit no integer type, so the
    // limit has to be checked on the floating point value before any conversion.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"1001", "1001"}, {"1e9", "1000000000"}, {"huge", "1e+300"}, {"1e308 * 10", "inf"}};
    for (const auto& [count, shown] : refused) {
        // The message gives the value first, then the page's name, the path to the field and the
        // expression as it was written. Only the row "huge" uses the variable, which the callback
        // sets for all.
        EXPECT_EQ(ErrorOf([&] {
                      Draw(page(count),
                           [](PageRenderer& renderer) { renderer.SetVariable("huge", 1e300); });
                  }),
                  "List element count " + shown +
                      " is above 1000. [page \"hud\", page_elements[0].list.element_count: \"" +
                      count + "\"]")
            << count;
    }
}

TEST_F(PageRendererTest, ThePlaceholderIsTheIndexOnlyInsideItsList) {
    Draw(R"({"page_elements": [
        {"text": {"text": "<index> before", "color": {"x": 1, "w": 1},
                  "position": {"x": 0.5, "y": 0.8}}},
        {"text": {"text": "row", "color": {"x": 1, "w": 1}, "position": {"x": 0.6, "y": 0.25}}},
        {"list": {"element_count": "4", "element_index": "#", "page_elements": [
            {"text": {"text": "row", "color": {"y": 1, "w": 1},
                      "position_string": {"x": "0.1", "y": "0.1 + 0.05 * #"}}},
            {"text": {"text": "# <index> # kept", "no_replace": true,
                      "color": {"x": 1, "y": 1, "w": 1},
                      "position_string": {"x": "0.3", "y": "0.1 + 0.05 * #"}}}]}},
        {"text": {"text": "# after", "color": {"x": 1, "w": 1},
                  "position": {"x": 0.5, "y": 0.9}}}]})");
    // Eleven texts: two before the list, two for each of its four entries and one after it. So
    // texts[1] is the red row, and texts[8] the row of entry 3.
    const std::vector<DrawnText> texts = screen_.Texts();
    // This list's placeholder is "#", so "<index>" stays as it reads, and so does a "#" outside
    // the list. Within a text only the first "#" becomes the index. no_replace doesn't prevent
    // that.
    EXPECT_THAT(TextsOf(texts), ElementsAre("<index> before", "row", "row", "0 <index> # kept",
                                            "row", "1 <index> # kept", "row", "2 <index> # kept",
                                            "row", "3 <index> # kept", "# after"));
    // Entry 3 at 0.1 + 0.05 * 3 = 0.25 of the height, like the red row.
    EXPECT_EQ(texts[8].min.y, texts[1].min.y);
}

TEST_F(PageRendererTest, TextsShowTheVariablesOfTheirFrame) {
    Draw(R"({"page_elements": [
        {"text": {"text": "name: mass", "color": {"x": 1, "w": 1},
                  "position": {"x": 0.1, "y": 0.1}}},
        {"text": {"text": "name: mass", "no_replace": true, "color": {"x": 1, "w": 1},
                  "position": {"x": 0.1, "y": 0.2}}}]})",
         [](PageRenderer& renderer) {
             // A text is put in as given, a number with two decimals, so "name: mass" becomes
             // "Ada: 3.00". The second element has the same text with no_replace and must keep it.
             renderer.SetText("name", "Ada");
             renderer.SetVariable("mass", 3.0);
         });
    EXPECT_THAT(TextsOf(screen_.Texts()), ElementsAre("Ada: 3.00", "name: mass"));
    // Draw forgot them.
    window_->SetVariables({});
    // Draws the same page once more without a callback. Names that are no longer set are plain
    // words again.
    screen_.Frame();
    EXPECT_THAT(TextsOf(screen_.Texts()), ElementsAre("name: mass", "name: mass"));
}

// A text that reads exactly a key of the page's display texts, once its
// variables are replaced, is drawn as the key's value; an empty value draws
// nothing; any other text is drawn as it reads.
TEST_F(PageRendererTest, DisplayTextsSayWhatAVariablesValueMeans) {
    Draw(R"({"display_texts": {"state play": "Playing", "state title": "", "Mass": "Weight"},
             "page_elements": [
        {"text": {"text": "state_text", "color": {"x": 1, "w": 1},
                  "position": {"x": 0.1, "y": 0.1}}},
        {"text": {"text": "other_text", "color": {"x": 1, "w": 1},
                  "position": {"x": 0.1, "y": 0.2}}},
        {"text": {"text": "Mass: 2", "color": {"x": 1, "w": 1},
                  "position": {"x": 0.1, "y": 0.3}}}]})",
         [](PageRenderer& renderer) {
             renderer.SetText("state_text", "state play");
             renderer.SetText("other_text", "state title");
         });
    // Three elements give two texts. "state title" maps to an empty value and is not drawn, and
    // "Mass: 2" is kept because the key "Mass" matches only a text that is exactly that.
    EXPECT_THAT(TextsOf(screen_.Texts()), ElementsAre("Playing", "Mass: 2"));
}

// Both ways of giving a colour, as numbers and as expressions, must clamp and round alike.
TEST_F(PageRendererTest, ColoursAreClampedToBytes) {
    Draw(R"({"page_elements": [
        {"text": {"text": "numbers", "color": {"x": 2, "y": -1, "z": 0.5, "w": 1},
                  "position": {"x": 0.1, "y": 0.1}}},
        {"text": {"text": "expressions", "position": {"x": 0.1, "y": 0.2},
                  "color_string": {"red": "1.5", "green": "0 - 3", "blue": "0.25 * 2",
                                   "alpha": "0.2"}}}]})");
    const std::vector<DrawnText> texts = screen_.Texts();
    ASSERT_EQ(texts.size(), 2u);
    // 2 is cut to 1 and gives 255, -1 is raised to 0, and 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(texts[0].colour, (Rgba{255, 0, 128, 255}));
    // The same three values from expressions. Alpha 0.2 * 255 = 51 shows that it is scaled like
    // the others.
    EXPECT_EQ(texts[1].colour, (Rgba{255, 0, 128, 51}));
}

struct ErrorCase {
    std::string name;
    // The JSON of one whole element, which the test sets as the only one of an unnamed page.
    std::string element;
    std::string message;

    // Names the case in googletest's output; the JSON would be hard to read there.
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class PageErrorTest : public PageRendererTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(PageErrorTest, StopsTheFrameWithItsMessage) {
    // The exception comes through Draw to ErrorOf, which gives its message. These messages are
    // compared whole and carry no page name or path, unlike those of the parse errors below.
    EXPECT_EQ(ErrorOf([&] {
                  Draw(R"({"page_elements": [)" + GetParam().element + "]}",
                       [](PageRenderer& renderer) {
                           // Registered for every case, though only the image cases use it: an
                           // image that isn't registered would be passed over before its missing
                           // field is noticed. The id 1 names no texture made here, and these
                           // cases fail before the image is drawn.
                           renderer.SetImage("logo", reinterpret_cast<ImTextureID>(1));
                       });
              }),
              GetParam().message);
    // The plugin draws on afterwards.
    screen_.Window().Gui().DeleteWindow("page");
    // The faulty page has to be deleted first, or this frame would throw the same error again.
    // Passing means that the exception left the plugin able to draw.
    screen_.Frame();
}

// Each element lacks one thing; what is checked first shows.
INSTANTIATE_TEST_SUITE_P(
    Elements, PageErrorTest,
    testing::Values(
        ErrorCase{"EmptyElement", "{}", "Unknown page element."},
        ErrorCase{"ListInAList",
                  R"({"list": {"element_count": "1", "page_elements": [
                        {"list": {"element_count": "1"}}]}})",
                  "Unknown page element."},
        ErrorCase{"TextWithoutPosition", R"({"text": {"text": "t", "color": {"w": 1}}})",
                  "No position found."},
        ErrorCase{"TextWithoutColour", R"({"text": {"text": "t", "position": {"x": 0.1}}})",
                  "No color found."},
        ErrorCase{"DecorationWithoutOffset",
                  R"({"text": {"text": "t", "color": {"w": 1}, "position": {"x": 0.1},
                      "decorations": [{"decoration_enum": "DECORATION_SHADOW"}]}})",
                  "No offset found."},
        ErrorCase{"DecorationWithoutColour",
                  R"({"text": {"text": "t", "color": {"w": 1}, "position": {"x": 0.1},
                      "decorations": [{"offset": {"x": 0.1},
                                       "decoration_enum": "DECORATION_SHADOW"}]}})",
                  "No color found."},
        ErrorCase{"DecorationNone",
                  R"({"text": {"text": "t", "color": {"w": 1}, "position": {"x": 0.1},
                      "decorations": [{"offset": {"x": 0.1}, "color": {"w": 1}}]}})",
                  "Unknown decoration."},
        ErrorCase{"DecorationOfUnknownKind",
                  R"({"text": {"text": "t", "color": {"w": 1}, "position": {"x": 0.1},
                      "decorations": [{"offset": {"x": 0.1}, "color": {"w": 1},
                                       "decoration_enum": 7}]}})",
                  "Unknown decoration."},
        ErrorCase{"RectangleWithNothing", R"({"rect_filled": {}})", "No color found."},
        ErrorCase{"RectangleWithoutPosition",
                  R"({"rect_filled": {"color": {"w": 1}, "size": {"x": 0.1}}})",
                  "No position found."},
        ErrorCase{"RectangleWithoutSize",
                  R"({"rect_filled": {"color": {"w": 1}, "position": {"x": 0.1}}})",
                  "No size found."},
        ErrorCase{"LineWithNothing", R"({"line": {}})", "No color found."},
        ErrorCase{"LineWithoutEnd", R"({"line": {"color": {"w": 1}, "start": {"x": 0.1}}})",
                  "No end found."},
        ErrorCase{"LineWithoutStart", R"({"line": {"color": {"w": 1}, "end": {"x": 0.1}}})",
                  "No start found."},
        ErrorCase{"RegisteredImageWithoutPosition",
                  R"({"image": {"image": "logo", "size": {"x": 0.1}}})", "No position found."},
        ErrorCase{"RegisteredImageWithoutSize",
                  R"({"image": {"image": "logo", "position": {"x": 0.1}}})", "No size found."}),
    CaseName());

TEST_F(PageRendererTest, AParseErrorNamesThePageTheElementAndTheExpression) {
    // A sound element comes first, so that the faulty one has index 1 and a message that always
    // said 0 would fail. The array and the page are left open here, and each use closes them.
    const std::string page_start = R"({"name": "hud", "page_elements": [
        {"text": {"text": "fine", "color": {"w": 1}, "position": {"x": 0.1, "y": 0.1}}},)";
    // The error is found in the list's first entry, so the placeholder already reads 0. The
    // message gives the expression both as written and as read. The rectangle before the text
    // makes the inner index 1 as well, and ParserMessage supplies the parser's own words.
    EXPECT_EQ(ErrorOf([&] {
                  Draw(page_start + R"(
        {"list": {"element_count": "2", "element_index": "<index>", "page_elements": [
            {"rect_filled": {"color": {"w": 1}, "position": {"x": 0.1, "y": 0.1},
                             "size": {"x": 0.1, "y": 0.1}}},
            {"text": {"text": "t", "color": {"w": 1},
                      "position_string": {"x": "0.5", "y": "0.06 + * <index>"}}}]}}]})");
              }),
              ParserMessage("0.06 + * 0") +
                  " [page \"hud\", page_elements[1].list.page_elements[1].text.position_string.y:"
                  " \"0.06 + * <index>\", read as \"0.06 + * 0\"]");
    // Nothing in "sin(" is replaced, so the message has no "read as" part. The path leads through
    // the decoration's index down to the one channel that failed.
    EXPECT_EQ(ErrorOf([&] {
                  Draw(page_start + R"(
        {"text": {"text": "t", "color": {"w": 1}, "position": {"x": 0.1, "y": 0.1},
                  "decorations": [{"offset": {"x": 0.1}, "decoration_enum": "DECORATION_SHADOW",
                                   "color_string": {"red": "1", "green": "1", "blue": "1",
                                                    "alpha": "sin("}}]}}]})");
              }),
              ParserMessage("sin(") +
                  " [page \"hud\", page_elements[1].text.decorations[0].color_string.alpha:"
                  " \"sin(\"]");
    // The variable is set as a text, so "count + 1" turns into "two + 1", which the parser can't
    // read. A count that fails to parse is an error even though the list has no elements to draw.
    EXPECT_EQ(ErrorOf([&] {
                  Draw(page_start + R"(
        {"list": {"element_count": "count + 1", "page_elements": []}}]})",
                       [](PageRenderer& renderer) { renderer.SetText("count", "two"); });
              }),
              ParserMessage("two + 1") +
                  " [page \"hud\", page_elements[1].list.element_count: \"count + 1\", read as"
                  " \"two + 1\"]");
}

}  // namespace
}  // namespace velorin::overlay
