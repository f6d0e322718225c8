// The game's three pages (asset/json/client_parameter.json) as a player sees
// them at two screen sizes, over a plain background: every text is where its
// element puts it, on the screen, clear of the others, and its pixels show
// its colour. With VELORIN_OVERLAY_SCREENSHOTS set to a directory, the
// screenshots are kept there.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <muParser.h>

#include "client/overlay/overlay_play.h"
#include "client/overlay/overlay_state.h"
#include "client/overlay/overlay_title.h"
#include "tests/client/overlay/overlay_screen.h"
#include "tests/client/overlay/title_music.h"
#include "tests/support/case_name.h"

namespace velorin::overlay {
namespace {

using test::DrawnText;
using test::OverlayScreen;
using test::PixelBox;
using test::Rgba;
using test::ShippedParameter;

// A sky-like mid tone, on which both light texts and dark plates must show.
const glm::vec4 kBackground = {0.22f, 0.33f, 0.5f, 1.0f};

enum class Overlay { TITLE, STATE, PLAY, PLAY_TRAILING };

struct PageCase {
    std::string name;
    Overlay overlay;
    glm::uvec2 size;

    friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

// A character of the play page's world, near the player's place on +z.
proto::Character Character(const std::string& name, double mass, glm::dvec3 colour,
                           glm::dvec2 place) {
    proto::Character character;
    character.set_name(name);
    character.mutable_physic()->set_mass(mass);
    proto::Vector3* position = character.mutable_physic()->mutable_position();
    position->set_x(place.x);
    position->set_y(place.y);
    position->set_z(100.0);
    character.mutable_color()->set_x(colour.r);
    character.mutable_color()->set_y(colour.g);
    character.mutable_color()->set_z(colour.b);
    return character;
}

// The player and thirteen others, so that the list ends in "and more...".
std::vector<proto::Character> World() {
    std::vector<proto::Character> world{
        Character("Ada", 12.34, {0.95, 0.55, 0.15}, {0.0, 0.0}),
        Character("Bartholomew", 8.5, {0.2, 0.6, 1.0}, {1.0, 0.0}),
        Character("Cy", 123.25, {0.4, 0.9, 0.3}, {0.0, 2.0}),
        Character("Dee", 4.75, {0.9, 0.2, 0.6}, {3.0, 0.0}),
    };
    const char* names[] = {"Eli", "Fen", "Gus", "Hana", "Ivo", "Uma", "Kit", "Lou", "Mo", "Nia"};
    for (int i = 0; i < 10; ++i) {
        world.push_back(
            Character(names[i], 2.0 + i, {0.3 + 0.07 * i, 0.5, 0.8 - 0.05 * i}, {0.0, -4.0 - i}));
    }
    // Out of sight, on the other side.
    proto::Character hidden = Character("Hidden", 50.0, {1.0, 1.0, 1.0}, {0.0, 0.0});
    hidden.mutable_physic()->mutable_position()->set_z(-100.0);
    world.push_back(hidden);
    return world;
}

// A text the page must show: its element (and, inside a list, the list's
// element and the entry), and what it reads (or begins with).
struct ExpectedText {
    int element;
    std::string text;
    int list_element = -1;
    int entry = -1;
    bool prefix = false;
};

// The value of an expression of a page, the list's placeholder standing for
// entry; the leaderboard's row count is always full in these worlds.
double Constant(std::string expression, int entry) {
    if (const auto at = expression.find("<index>"); at != std::string::npos) {
        expression.replace(at, 7, std::to_string(entry));
    }
    mu::Parser parser;
    parser.DefineConst("leader_count", 10.0);
    parser.SetExpr(expression);
    return parser.Eval();
}

// Which fraction of a text's extent its alignment puts before its position.
glm::vec2 AlignmentFraction(proto::AlignmentEnum alignment) {
    switch (alignment) {
        case proto::ALIGNMENT_TOP:
            return {0.5f, 0.0f};
        case proto::ALIGNMENT_TOP_RIGHT:
            return {1.0f, 0.0f};
        case proto::ALIGNMENT_CENTER_LEFT:
            return {0.0f, 0.5f};
        case proto::ALIGNMENT_CENTER:
            return {0.5f, 0.5f};
        case proto::ALIGNMENT_CENTER_RIGHT:
            return {1.0f, 0.5f};
        case proto::ALIGNMENT_BOTTOM_LEFT:
            return {0.0f, 1.0f};
        case proto::ALIGNMENT_BOTTOM:
            return {0.5f, 1.0f};
        case proto::ALIGNMENT_BOTTOM_RIGHT:
            return {1.0f, 1.0f};
        default:
            return {0.0f, 0.0f};
    }
}

// The pixels of a text size in the game's parameters.
float FontPixels(proto::TextSizeEnum size) {
    for (const proto::FontSize& font_size : ShippedParameter().font_sizes()) {
        if (font_size.text_size_enum() == size) return static_cast<float>(font_size.size());
    }
    throw std::runtime_error("No such text size.");
}

// The extent of text in the overlay font of that many pixels.
glm::vec2 Extent(const std::string& text, float pixels) {
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    // The first is the GUI's own font.
    for (int i = 1; i < fonts.Size; ++i) {
        if (fonts[i]->FontSize == pixels) {
            const ImVec2 extent = fonts[i]->CalcTextSizeA(pixels, FLT_MAX, 0.0f, text.c_str());
            return {extent.x, extent.y};
        }
    }
    throw std::runtime_error("No overlay font of that size.");
}

bool Inside(const PixelBox& inner, glm::vec2 min, glm::vec2 max, float tolerance) {
    return inner.min.x >= min.x - tolerance && inner.min.y >= min.y - tolerance &&
           inner.max.x <= max.x + tolerance && inner.max.y <= max.y + tolerance;
}

class OverlayPageTest : public testing::TestWithParam<PageCase> {
  protected:
    // Keeps the screenshot where VELORIN_OVERLAY_SCREENSHOTS says, if set, to be
    // looked at.
    void SaveScreenshot() const {
        if (const char* keep = std::getenv("VELORIN_OVERLAY_SCREENSHOTS")) {
            screen_.SavePng(std::filesystem::path(keep) / (GetParam().name + ".png"));
        }
    }

    // Shows the case's overlay for a frame; returns its page and the texts it
    // must show.
    std::pair<proto::PageDescription, std::vector<ExpectedText>> Show() {
        const proto::ClientParameter& parameter = ShippedParameter();
        std::pair<proto::PageDescription, std::vector<ExpectedText>> shown;
        switch (GetParam().overlay) {
            case Overlay::TITLE:
                screen_.Add(std::make_unique<OverlayTitle>("overlay_title", parameter,
                                                           parameter.overlay_title()));
                shown = {parameter.overlay_title(),
                         {{0, "VELORIN"},
                          {2, "Grow by touching what is smaller than you. Avoid what is bigger."},
                          {3, "press space to start"}}};
                break;
            case Overlay::STATE: {
                music_.Player().PlayMusic(proto::AUDIO_MUSIC_TITLE);
                auto& state = screen_.Add(std::make_unique<OverlayState>(
                    "overlay_state", parameter, parameter.overlay_state(), music_.Player()));
                // A state text as the page shows it.
                state.SetStateText("state server");
                shown = {parameter.overlay_state(),
                         {{1, fmt::format("Music: {} by {}", music_.Shipped().title(),
                                          music_.Shipped().author())},
                          {2, parameter.overlay_state().display_texts().at("state server")},
                          {3, "In this state for 0.", -1, -1, true}}};
                break;
            }
            case Overlay::PLAY:
            case Overlay::PLAY_TRAILING: {
                // Trailing, the player weighs least of all: the leaderboard
                // lists ten others and the player's own place below them, as
                // the server counts it (its snapshot holds only part of the
                // world).
                const bool trailing = GetParam().overlay == Overlay::PLAY_TRAILING;
                const std::string mass = trailing ? "1.50" : "12.34";
                std::vector<proto::Character> world = World();
                if (trailing) world[0].mutable_physic()->set_mass(1.5);
                auto& play = screen_.Add(std::make_unique<OverlayPlay>("overlay_play", parameter,
                                                                       parameter.overlay_play()));
                play.SetCharacterName("Ada");
                play.SetCharacters(world);
                play.SetWorldResolution(62, 24);
                if (trailing) play.SetPlayerRank(37);
                shown = {parameter.overlay_play(),
                         {{2, "Ada"},
                          {3, "Mass: " + mass},
                          {5, "Nearby"},
                          {8, "Leaders"},
                          {13, "WASD walk   Space jump   click boost   wheel zoom"},
                          {14, "resolution 62 %   24 fps"}}};
                const std::vector<std::pair<std::string, std::string>> entries{
                    {"Ada", mass},   {"Bartholomew", "8.50"}, {"Cy", "123.25"},   {"Dee", "4.75"},
                    {"Eli", "2.00"}, {"Fen", "3.00"},         {"Gus", "4.00"},    {"Hana", "5.00"},
                    {"Ivo", "6.00"}, {"Uma", "7.00"},         {"and more...", ""}};
                for (int entry = 0; entry < static_cast<int>(entries.size()); ++entry) {
                    shown.second.push_back({6, entries[entry].first, 1, entry});
                    // The last entry's mass is not shown.
                    if (!entries[entry].second.empty()) {
                        shown.second.push_back({6, entries[entry].second, 2, entry});
                    }
                }
                std::vector<std::pair<std::string, std::string>> leaders{
                    {"Cy", "123.25"},        {"Hidden", "50.00"}, {"Ada", "12.34"},
                    {"Nia", "11.00"},        {"Mo", "10.00"},     {"Lou", "9.00"},
                    {"Bartholomew", "8.50"}, {"Kit", "8.00"},     {"Uma", "7.00"},
                    {"Ivo", "6.00"}};
                if (trailing) {
                    leaders.erase(leaders.begin() + 2);
                    leaders.push_back({"Hana", "5.00"});
                }
                for (int row = 0; row < static_cast<int>(leaders.size()); ++row) {
                    shown.second.push_back({9, std::to_string(row + 1), 1, row});
                    shown.second.push_back({9, leaders[row].first, 3, row});
                    shown.second.push_back({9, leaders[row].second, 4, row});
                }
                if (trailing) {
                    shown.second.push_back({10, "37"});
                    shown.second.push_back({11, "Ada"});
                    shown.second.push_back({12, "1.50"});
                }
                break;
            }
        }
        screen_.Frame();
        return shown;
    }

    // The one line of the last frame that reads the text, in the element's
    // colour.
    DrawnText Find(const ExpectedText& expected, Rgba rgb) const {
        std::vector<DrawnText> found;
        for (const DrawnText& line : screen_.Texts()) {
            const bool reads =
                expected.prefix ? line.text.starts_with(expected.text) : line.text == expected.text;
            if (reads && std::equal(rgb.begin(), rgb.begin() + 3, line.colour.begin())) {
                found.push_back(line);
            }
        }
        if (found.size() != 1) {
            throw std::runtime_error(fmt::format("\"{}\" was drawn {} times in its colour",
                                                 expected.text, found.size()));
        }
        return found.front();
    }

    OverlayScreen screen_{GetParam().size, kBackground};
    test::TitleMusic music_;
};

// The element's colour (red, green, blue) and its box on the screen.
struct ElementPlace {
    Rgba rgb;
    glm::vec2 min;
    glm::vec2 max;
};

ElementPlace PlaceOf(const proto::PageElementText& element, const std::string& drawn, int entry,
                     glm::vec2 screen) {
    const auto channel = [](double value) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
    };
    ElementPlace place;
    if (element.has_color()) {
        place.rgb = {channel(element.color().x()), channel(element.color().y()),
                     channel(element.color().z()), 0};
    } else {
        place.rgb = {channel(Constant(element.color_string().red(), entry)),
                     channel(Constant(element.color_string().green(), entry)),
                     channel(Constant(element.color_string().blue(), entry)), 0};
    }
    const glm::vec2 position = element.has_position()
                                   ? glm::vec2(element.position().x(), element.position().y())
                                   : glm::vec2(Constant(element.position_string().x(), entry),
                                               Constant(element.position_string().y(), entry));
    const glm::vec2 extent = Extent(drawn, FontPixels(element.text_size_enum()));
    place.min = position * screen - AlignmentFraction(element.alignment_enum()) * extent;
    place.max = place.min + extent;
    return place;
}

TEST_P(OverlayPageTest, EveryTextShowsInItsPlaceAndColour) {
    const auto [page, expected_texts] = Show();
    SaveScreenshot();
    const glm::vec2 screen(GetParam().size);
    std::vector<ElementPlace> places;
    for (const ExpectedText& expected : expected_texts) {
        SCOPED_TRACE(expected.text);
        const proto::PageElement& element = page.page_elements(expected.element);
        const proto::PageElementText& text =
            expected.list_element < 0 ? element.text()
                                      : element.list().page_elements(expected.list_element).text();
        ElementPlace place = PlaceOf(text, expected.text, expected.entry, screen);
        const DrawnText line = Find(expected, place.rgb);
        place = PlaceOf(text, line.text, expected.entry, screen);
        places.push_back(place);

        // On the screen, and its letters inside its box.
        EXPECT_TRUE(place.min.x >= 0.0f && place.min.y >= 0.0f && place.max.x <= screen.x &&
                    place.max.y <= screen.y);
        const PixelBox glyphs = test::BoxOf(line);
        EXPECT_TRUE(Inside(glyphs, place.min, place.max, 2.0f))
            << "glyphs (" << glyphs.min.x << ", " << glyphs.min.y << ")-(" << glyphs.max.x << ", "
            << glyphs.max.y << ")";

        // Its pixels show its colour over what is under it (the background or
        // a plate), which a corner of its box shows.
        const PixelBox box{glm::ivec2(glm::ceil(place.min)), glm::ivec2(glm::floor(place.max))};
        const Rgba under = screen_.Pixel(box.min);
        const Rgba pixel = test::Blend(line.colour, under);
        // Far enough from what is under it to be read.
        int contrast = 0;
        for (int c = 0; c < 3; ++c) contrast += std::abs(pixel[c] - under[c]);
        EXPECT_GE(contrast, 120) << "against " << int(under[0]) << " " << int(under[1]) << " "
                                 << int(under[2]);
        const int letters = static_cast<int>(std::count_if(
            line.text.begin(), line.text.end(), [](char c) { return c != ' ' && c != '.'; }));
        EXPECT_GE(screen_.CountPixels(box, pixel, 12), 12 * letters)
            << "colour " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
    }
    // No text covers another.
    for (std::size_t a = 0; a < places.size(); ++a) {
        for (std::size_t b = a + 1; b < places.size(); ++b) {
            const bool apart = places[a].max.x <= places[b].min.x + 1.0f ||
                               places[b].max.x <= places[a].min.x + 1.0f ||
                               places[a].max.y <= places[b].min.y + 1.0f ||
                               places[b].max.y <= places[a].min.y + 1.0f;
            EXPECT_TRUE(apart) << expected_texts[a].text << " and " << expected_texts[b].text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, OverlayPageTest,
    testing::Values(PageCase{"Title1280x720", Overlay::TITLE, {1280, 720}},
                    PageCase{"Title1920x1080", Overlay::TITLE, {1920, 1080}},
                    PageCase{"State1280x720", Overlay::STATE, {1280, 720}},
                    PageCase{"State1920x1080", Overlay::STATE, {1920, 1080}},
                    PageCase{"Play1280x720", Overlay::PLAY, {1280, 720}},
                    PageCase{"Play1920x1080", Overlay::PLAY, {1920, 1080}},
                    PageCase{"PlayTrailing1280x720", Overlay::PLAY_TRAILING, {1280, 720}},
                    PageCase{"PlayTrailing1920x1080", Overlay::PLAY_TRAILING, {1920, 1080}}),
    test::CaseName());

}  // namespace
}  // namespace velorin::overlay
