/*
 * These tests check three overlays by drawing real frames on a hidden window and reading back the
 * texts that reached it. Each test gives the screen an overlay with a small page written here,
 * sets the overlay's values, draws a frame and only then reads the texts, which are those of the
 * last frame drawn. The expected strings follow from the page's own text and the values set. The
 * play tests share a fixture that tells the columns of its list apart by colour alone.
 */
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/overlay/overlay_play.h"
#include "client/overlay/overlay_state.h"
#include "client/overlay/overlay_title.h"
#include "tests/client/overlay/overlay_screen.h"
#include "tests/client/overlay/page_window.h"
#include "tests/client/overlay/title_music.h"
#include "tests/client/test_log.h"

namespace velorin::overlay {
namespace {

using test::OverlayScreen;
using test::Page;
using test::Rgba;
using test::ShippedParameter;
using test::TextsOf;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

constexpr glm::uvec2 kScreen = {640, 480};
const glm::vec4 kBackground = {0.0f, 0.0f, 0.0f, 1.0f};

// A page of one text at the top left.
proto::PageDescription OneText(const std::string& text) {
    // Doubled braces are fmt's escape for the literal braces of the JSON. The text goes in as it
    // is, so a quote or backslash in it would break the page.
    return Page(fmt::format(R"({{"page_elements": [
        {{"text": {{"text": "{}", "color": {{"x": 1, "y": 1, "z": 1, "w": 1}},
                    "position": {{"x": 0.05, "y": 0.05}}}}}}]}})",
                            text));
}

TEST(OverlayTitleTest, TimerCountsTheSecondsSinceTheOverlayWasMade) {
    OverlayScreen screen(kScreen, kBackground);
    // Read before the overlay is made, so that elapsed covers the timer's whole run and can serve
    // as its upper bound.
    const auto before = std::chrono::steady_clock::now();
    auto& title = screen.Add(
        std::make_unique<OverlayTitle>("overlay_title", ShippedParameter(), OneText("timer_s")));
    // sleep_for blocks for at least the time given, which makes 0.25 s a sure lower bound however
    // loaded the machine is.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    screen.Frame();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    const auto texts = TextsOf(screen.Texts());
    ASSERT_EQ(texts.size(), 1u);
    const double timer = std::stod(texts[0]);
    // The page shows two decimals, so rounding moves the value by up to 0.005 either way: 0.256 s
    // reads "0.26", which is 0.004 more than has passed.
    EXPECT_GE(timer, 0.25 - 0.005);
    EXPECT_LE(timer, elapsed + 0.005);
    EXPECT_EQ(title.GetName(), "overlay_title");
    EXPECT_FALSE(title.End());
}

TEST(OverlayStateTest, ShowsTheMusicPlayingAndTheStatesText) {
    OverlayScreen screen(kScreen, kBackground);
    test::TitleMusic music;
    auto& state = screen.Add(std::make_unique<OverlayState>(
        "overlay_state", ShippedParameter(),
        OneText("[music_name] [authors_name] [state_text] timer_s"), music.Player()));
    // Nothing plays and no state text is set yet. The page's brackets make the three empty values
    // visible in the drawn line.
    screen.Frame();
    // The timer's value is another test's business: a loaded machine takes its time.
    EXPECT_THAT(TextsOf(screen.Texts()),
                ElementsAre(testing::MatchesRegex(R"(\[\] \[\] \[\] [0-9]+\.[0-9][0-9])")));

    // Music and state text change after the overlay was made and drawn once, so the second frame
    // has to pick up both on the same overlay.
    music.Player().PlayMusic(proto::AUDIO_MUSIC_TITLE);
    state.SetStateText("state title");
    screen.Frame();
    EXPECT_THAT(
        TextsOf(screen.Texts()),
        ElementsAre(testing::StartsWith(fmt::format(
            "[{}] [{}] [state title] ", music.Shipped().title(), music.Shipped().author()))));
    EXPECT_EQ(state.GetName(), "overlay_state");
    EXPECT_FALSE(state.End());
}

// A character on the world's +z side (or, with a negative side, the other),
// height above the player's level.
proto::Character Character(const std::string& name, double height, double mass, double red = 0.5,
                           double side = 1.0) {
    // Position x is left unset, so two characters on the same side are as far apart as their
    // heights differ; opposite sides add 200 units in z. Green and blue are the same for everyone,
    // only red can tell characters apart.
    proto::Character character;
    character.set_name(name);
    character.mutable_physic()->set_mass(mass);
    character.mutable_physic()->mutable_position()->set_z(100.0 * side);
    character.mutable_physic()->mutable_position()->set_y(height);
    character.mutable_color()->set_x(red);
    character.mutable_color()->set_y(0.25);
    character.mutable_color()->set_z(0.75);
    return character;
}

// The player's values on one line, and one row per nearby entry, each of its
// values in a colour of its own.
const proto::PageDescription& PlayPage() {
    // Built on the first call and kept for the whole process, so the returned reference stays
    // valid.
    static const proto::PageDescription page = [] {
        std::string entry_elements;
        const char* values[] = {"name", "mass", "color[0]", "color[1]", "color[2]"};
        for (int i = 0; i < 5; ++i) {
            // Value i gets green 0.2 * i as its colour and 0.05 + 0.18 * i as its x: color[0],
            // with i = 2, has green 0.4 and x 0.41. Column() relies on these greens. The comma
            // goes before each element but the first, as JSON allows none after the last.
            entry_elements += fmt::format(
                R"({}{{"text": {{"text": "character[<index>].{}", "color": {{"x": 1, "y": {}, "w": 1}},
                    "position_string": {{"x": "{}", "y": "0.1 + 0.07 * <index>"}}}}}})",
                i == 0 ? "" : ",", values[i], 0.2 * i, 0.05 + 0.18 * i);
        }
        return Page(R"({"page_elements": [
            {"text": {"text": "character_name player_character.name player_character.mass player_character.color[0] player_character.color[1] player_character.color[2] character_count",
                      "color": {"z": 1, "w": 1}, "position": {"x": 0.05, "y": 0.02}}},
            {"list": {"element_count": "character_count", "element_index": "<index>",
                      "page_elements": [)" +
                    entry_elements + "]}}]}");
    }();
    return page;
}

class OverlayPlayTest : public testing::Test {
  protected:
    // The GUI takes ownership of the overlay; play_ is only a reference to it.
    OverlayPlayTest()
        : play_(screen_.Add(
              std::make_unique<OverlayPlay>("overlay_play", ShippedParameter(), PlayPage()))) {}

    // The texts of the last frame in the colour of that column (0 the names,
    // 1 the masses, 2 to 4 the colours), top to bottom.
    std::vector<std::string> Column(int column) const {
        // The same green as in PlayPage, as a byte: column 2 gives 0.4 * 255 = 102. The player's
        // line is blue without red, so it matches no column.
        const Rgba colour = {255, static_cast<std::uint8_t>(std::lround(0.2 * column * 255)), 0,
                             255};
        std::vector<std::string> texts;
        for (const test::DrawnText& line : screen_.Texts()) {
            if (line.colour == colour) texts.push_back(line.text);
        }
        // The order is that of drawing, which is top to bottom because the list draws its entries
        // by rising index and each lies 0.07 lower.
        return texts;
    }

    // Must stay declared before play_: members are initialised in this order, and play_ is made by
    // adding to screen_.
    OverlayScreen screen_{kScreen, kBackground};
    OverlayPlay& play_;
};

TEST_F(OverlayPlayTest, ListsThePlayerAndTheNearbyCharactersNearestFirst) {
    play_.SetCharacterName("Ada");
    // Seen from Ada, Cy is 5 units away, Bo and Ed 10 each, and Far, on the other side, 200. The
    // input order differs from the expected one, so the sorting shows.
    play_.SetCharacters({Character("Bo", 10.0, 3.0, 0.1), Character("Ada", 0.0, 12.3, 0.9),
                         Character("Far", 0.0, 7.0, 0.5, -1.0), Character("Cy", 5.0, 4.5, 0.2),
                         Character("Ed", -10.0, 9.0, 0.3)});
    screen_.Frame();
    // The player's line comes first because it is the page's first element. Its last value is the
    // count of rows, 3.00, with Ada herself included.
    EXPECT_EQ(TextsOf(screen_.Texts()).front(), "Ada Ada 12.30 0.90 0.25 0.75 3.00");
    // Ed is as far as Bo, who comes first in the list.
    EXPECT_THAT(Column(0), ElementsAre("Ada", "Cy", "Bo"));
    EXPECT_THAT(Column(1), ElementsAre("12.30", "4.50", "3.00"));
    EXPECT_THAT(Column(2), ElementsAre("0.90", "0.20", "0.10"));
    EXPECT_THAT(Column(3), ElementsAre("0.25", "0.25", "0.25"));
    EXPECT_THAT(Column(4), ElementsAre("0.75", "0.75", "0.75"));
}

// The player and others one to count - 1 units above.
std::vector<proto::Character> Crowd(int count) {
    std::vector<proto::Character> crowd;
    for (int i = 0; i < count; ++i) {
        // Character i is i units from Ada and weighs 10 + i, so no two distances are equal and a
        // row's mass tells which character it shows.
        crowd.push_back(Character(i == 0 ? "Ada" : fmt::format("C{}", i), i, 10.0 + i, 0.5));
    }
    return crowd;
}

TEST_F(OverlayPlayTest, ElevenCharactersAreAllListed) {
    play_.SetCharacterName("Ada");
    play_.SetCharacters(Crowd(11));
    screen_.Frame();
    EXPECT_THAT(Column(0),
                ElementsAre("Ada", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10"));
    // C10 weighs 10 + 10. The mass shows that the last row is still a character's own.
    EXPECT_EQ(Column(1).back(), "20.00");
    EXPECT_THAT(TextsOf(screen_.Texts()).front(), testing::EndsWith(" 11.00"));
}

TEST_F(OverlayPlayTest, FromTheTwelfthCharacterTheLastEntryIsAndMore) {
    play_.SetCharacterName("Ada");
    // Twelve is the first count that no longer fits, thirty is far beyond it; both must give the
    // same eleven rows.
    for (const int count : {12, 30}) {
        play_.SetCharacters(Crowd(count));
        screen_.Frame();
        EXPECT_THAT(Column(0), ElementsAre("Ada", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8",
                                           "C9", "and more..."))
            << count;
        // The closing entry stands for no single character, and its mass and colours read zero.
        // The count stays 11.00, the number of rows and not of characters.
        EXPECT_EQ(Column(1).back(), "0.00");
        EXPECT_EQ(Column(2).back(), "0.00");
        EXPECT_EQ(Column(3).back(), "0.00");
        EXPECT_EQ(Column(4).back(), "0.00");
        EXPECT_THAT(TextsOf(screen_.Texts()).front(), testing::EndsWith(" 11.00"));
    }
}

TEST_F(OverlayPlayTest, WithoutThePlayersCharacterNothingIsDrawnAndAWarningLogged) {
    const std::string warning = "No character name or player_character has no name.";
    struct Case {
        std::string name;
        std::vector<proto::Character> characters;
    };
    // A name nobody has, an empty name that a nameless character would match, and a good name with
    // no characters at all.
    const std::vector<Case> cases{{"Zed", Crowd(3)}, {"", {Character("", 0.0, 5.0)}}, {"Ada", {}}};
    for (const Case& c : cases) {
        // Made anew for each case, so that warnings of the case before are not counted.
        const test::LogMark mark;
        play_.SetCharacterName(c.name);
        play_.SetCharacters(c.characters);
        // Called by hand to see that it returns true even with nothing to draw. The frame after it
        // runs the callback again, hence two warnings per case.
        EXPECT_TRUE(play_.DrawCallback());
        screen_.Frame();
        EXPECT_THAT(screen_.Texts(), IsEmpty()) << "\"" << c.name << "\"";
        EXPECT_EQ(mark.Count(warning), 2u);
    }
}

}  // namespace
}  // namespace velorin::overlay
