/*
 * Gives the statistics window lists of characters in a hidden GUI window and checks the texts that
 * were drawn, not the data behind them. Show() sets a list and draws frames until the layout has
 * settled. Rows() then reads the texts back, cuts them at the column borders found in ImGui's own
 * table and groups them into lines, from which Shown() and Column() take their parts. What is read
 * belongs to frames already drawn, so a change needs new frames before a check. The colour test
 * also reads pixels.
 */
#include "client/modal/modal_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "rules/vector_math.h"
#include "tests/client/modal/dialog_test.h"
#include "tests/support/drawn_items.h"
#include "tests/support/hidden_gui_window.h"

namespace velorin::modal::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using velorin::test::DrawnText;
using Rgba = std::array<std::uint8_t, 4>;
using Table = std::vector<std::vector<std::string>>;

constexpr glm::uvec2 kSize = {720, 400};
const std::vector<std::string> kTitleRow = {"Stats"};
const std::vector<std::string> kHeaderRow = {"Name",   "Color",    "Mass",
                                             "Status", "Position", "Speed"};

// The status is an int, so that a test can pass numbers the window has no text for, such as 99.
proto::Character Character(const std::string& name, double mass, int status,
                           const proto::Vector3& position = MakeVector3(0.0, 0.0, 0.0),
                           const proto::Vector3& velocity = MakeVector3(0.0, 0.0, 0.0),
                           const proto::Vector3& color = MakeVector3(1.0, 1.0, 1.0)) {
    proto::Character character;
    character.set_name(name);
    *character.mutable_color() = color;
    character.mutable_physic()->set_mass(mass);
    *character.mutable_physic()->mutable_position() = position;
    *character.mutable_physic()->mutable_position_dt() = velocity;
    character.set_status_enum(static_cast<proto::StatusEnum>(status));
    return character;
}

// Relative luminance of an 8-bit sRGB colour, and the contrast ratio of two
// colours (1 to 21), as accessibility guidelines define them.
double Luminance(const Rgba& colour) {
    double sum = 0.0;
    const std::array<double, 3> weights = {0.2126, 0.7152, 0.0722};
    // Three channels only: alpha does not count.
    for (int i = 0; i < 3; ++i) {
        const double channel = colour[i] / 255.0;
        const double linear =
            channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        sum += weights[i] * linear;
    }
    return sum;
}
double Contrast(const Rgba& one, const Rgba& other) {
    const double a = Luminance(one);
    const double b = Luminance(other);
    // The lighter colour goes on top, so the order of the arguments does not matter, and 0.05
    // keeps the divisor above zero for black. Blue on black gives (0.0722 + 0.05) / 0.05, about
    // 2.4, which is below the 3 asked of the marks; white on black gives 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The statistics window as start-up adds it, in the windowed presentation,
// covering the main window but for a corner left to the level's texture.
class ModalStatsTest : public testing::Test {
  protected:
    ModalStatsTest() {
        window_.ShowTextures({{"Output", {16, 16}}}, "Output");
        auto stats = std::make_unique<ModalStats>("Stats", record_);
        // Taken before the move: the GUI owns the window from the next line on, and this pointer
        // only lets the tests reach it.
        stats_ = stats.get();
        window_.Gui().AddWindow(std::move(stats));
        window_.Frame();
        window_.PlaceWindow("Stats", {0.0f, 0.0f}, glm::vec2(kSize));
        // The place is (680, 360) and the size 40 by 40, so it ends exactly in the bottom right
        // corner at (720, 400).
        window_.PlaceWindow("Output", glm::vec2(kSize) - 40.0f, {40.0f, 40.0f});
        window_.Frames(2);
    }

    void Show(std::vector<proto::Character> characters) {
        stats_->SetCharacters(std::move(characters));
        // Columns fit their new contents from the next frame on.
        window_.Frames(3);
    }

    // Where the table's columns start, but the first.
    static std::vector<float> ColumnBorders() {
        // The table's id is hashed from "characters" within the window's own id, so both names
        // have to match those the window is drawn with.
        ImGuiWindow* window = ImGui::FindWindowByName("Stats");
        const ImGuiTable* table =
            window ? ImGui::TableFindByID(window->GetID("characters")) : nullptr;
        // With no table there are no borders, and the texts are not cut into cells. With the six
        // columns there are five borders.
        if (table == nullptr) return {};
        std::vector<float> borders;
        for (int column = 1; column < table->ColumnsCount; ++column) {
            borders.push_back(table->Columns[column].MinX);
        }
        return borders;
    }

    // The texts of the window by lines, each cell on its own.
    std::vector<std::vector<DrawnText>> Rows() const {
        std::vector<DrawnText> texts;
        for (const DrawnText& text : velorin::test::ReadDrawnTexts(ColumnBorders())) {
            // Texts of other windows, such as "Output", would otherwise slip into the lines.
            if (text.window == "Stats") texts.push_back(text);
        }
        return RowsOf(texts);
    }
    Table Shown() const {
        Table table;
        for (const auto& row : Rows()) table.push_back(velorin::test::TextsOf(row));
        return table;
    }
    // The texts of one column (header included), top to bottom.
    std::vector<DrawnText> Column(std::size_t index) const {
        std::vector<DrawnText> column;
        for (const auto& row : Rows()) {
            // Keeps the lines with a text in all six columns. The title line has one text and is
            // passed over, so the first entry is the header. A row with an empty cell would be
            // left out too.
            if (row.size() == kHeaderRow.size()) column.push_back(row[index]);
        }
        return column;
    }

    // The window reads and writes this record while it lives. Declared before window_, it is
    // destroyed after it.
    StatisticsRecord record_;
    velorin::test::HiddenGuiWindow window_{kSize};
    ModalStats* stats_ = nullptr;
};

TEST_F(ModalStatsTest, AnEmptyListShowsOnlyTheHeaderRow) {
    EXPECT_THAT(Shown(), ElementsAre(kTitleRow, kHeaderRow));
    EXPECT_FALSE(stats_->End());
}

TEST_F(ModalStatsTest, ShowsOneRowPerCharacterInListOrder) {
    // The speed is the length of the velocity: (3, 4, 0) gives 5.00 and (1, 2, 2) gives 3.00.
    // Numbers are rounded to two places, 1234.567 to 1234.57. Statuses 5 and 99 both show "?".
    Show({Character("Alice", 12.5, 1, MakeVector3(1.0, -2.5, 3.14159), MakeVector3(3.0, 4.0, 0.0)),
          Character("Bob", 1234.567, 0, MakeVector3(0.0, 0.0, 0.0), MakeVector3(1.0, 2.0, 2.0)),
          Character("Cy", 1.0, 2, MakeVector3(10.0, 20.0, -30.0)), Character("Dee", 0.25, 3),
          Character("Eve", 1.0, 4), Character("Fay", 2.0, 5), Character("Gus", 3.0, 99)});
    EXPECT_THAT(
        Shown(),
        ElementsAre(
            kTitleRow, kHeaderRow,
            ElementsAre("Alice", "(*)", "12.50", "On ground", "(1.00, -2.50, 3.14)", "5.00"),
            ElementsAre("Bob", "(*)", "1234.57", "Unknown", "(0.00, 0.00, 0.00)", "3.00"),
            ElementsAre("Cy", "(*)", "1.00", "Jumping", "(10.00, 20.00, -30.00)", "0.00"),
            ElementsAre("Dee", "(*)", "0.25", "Loading", "(0.00, 0.00, 0.00)", "0.00"),
            ElementsAre("Eve", "(*)", "1.00", "Dead", "(0.00, 0.00, 0.00)", "0.00"),
            ElementsAre("Fay", "(*)", "2.00", "?", "(0.00, 0.00, 0.00)", "0.00"),
            ElementsAre("Gus", "(*)", "3.00", "?", "(0.00, 0.00, 0.00)", "0.00")));
}

TEST_F(ModalStatsTest, ANewListReplacesTheOldOne) {
    Show({Character("Alice", 1.0, 1), Character("Bob", 2.0, 1)});
    Show({Character("Cy", 3.0, 2)});
    EXPECT_THAT(Shown(), ElementsAre(kTitleRow, kHeaderRow,
                                     ElementsAre("Cy", "(*)", "3.00", "Jumping",
                                                 "(0.00, 0.00, 0.00)", "0.00")));
    Show({});
    EXPECT_THAT(Shown(), ElementsAre(kTitleRow, kHeaderRow));
}

TEST_F(ModalStatsTest, ColumnsFitTheirContentsAndNumbersAlignRight) {
    // Each row is the wide one in some columns and the narrow one in others: the first has the
    // long name, the second the long numbers.
    Show({Character("Bartholomew the Long", 1.0, 1, MakeVector3(1.0, 2.0, 3.0),
                    MakeVector3(0.0, 0.0, 1.0)),
          Character("Al", 1234.567, 2, MakeVector3(-100.0, 200.0, -300.0),
                    MakeVector3(300.0, 400.0, 0.0))});
    const std::size_t columns = kHeaderRow.size();
    // Compares each column with its right neighbour, five pairs in all: the rightmost end of any
    // text in one against the leftmost start in the next.
    for (std::size_t index = 0; index + 1 < columns; ++index) {
        SCOPED_TRACE(kHeaderRow[index]);
        float right = 0.0f;
        for (const DrawnText& text : Column(index)) right = std::max(right, text.max.x);
        float next_left = kSize.x;
        for (const DrawnText& text : Column(index + 1)) next_left = std::min(next_left, text.min.x);
        // Two cell paddings, a border and the glyphs' side bearings apart;
        // columns sharing the window's width would be far wider.
        EXPECT_GT(next_left, right);
        EXPECT_LT(next_left - right, 16.0f);
    }
    // Mass, position and speed, the columns of numbers.
    for (const std::size_t index : {2u, 4u, 5u}) {
        SCOPED_TRACE(kHeaderRow[index]);
        const std::vector<DrawnText> column = Column(index);
        ASSERT_EQ(column.size(), 3u);
        // The header is the measure, so it has to end at the same right edge as the numbers below
        // it.
        for (const DrawnText& text : column) EXPECT_NEAR(text.max.x, column[0].max.x, 1.5f);
        // The cells differ in width, so they start at different places.
        EXPECT_GT(std::abs(column[1].min.x - column[2].min.x), 10.0f);
    }
}

TEST_F(ModalStatsTest, ColourMarksAreDrawnInTheCharactersColoursAndStandOut) {
    // No single background suits all five. Against black it needs a luminance of at least 0.10,
    // against white at most 0.30, and against blue at least 0.32. The test can pass only if the
    // cell behind a mark depends on the mark's colour.
    const std::vector<Rgba> colours = {{0, 0, 0, 255},
                                       {255, 255, 255, 255},
                                       {0, 0, 255, 255},
                                       {255, 0, 0, 255},
                                       {255, 255, 0, 255}};
    std::vector<proto::Character> characters;
    for (const Rgba& colour : colours) {
        characters.push_back(
            Character("c", 1.0, 1, MakeVector3(0.0, 0.0, 0.0), MakeVector3(0.0, 0.0, 0.0),
                      MakeVector3(colour[0] / 255.0, colour[1] / 255.0, colour[2] / 255.0)));
    }
    Show(characters);
    std::vector<DrawnText> marks = Column(1);
    // Drops the header, so that mark i belongs to colour i.
    marks.erase(marks.begin());
    ASSERT_EQ(marks.size(), colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(marks[i].colour, colours[i]);
        // The cell around the mark, left of it.
        const auto x = static_cast<unsigned>(marks[i].min.x - 2.0f);
        // Pixel rows are counted from the bottom, text positions from the top: a mark centred at
        // 30 is read in row 400 - 1 - 30 = 369.
        const auto y = kSize.y - 1 - static_cast<unsigned>(marks[i].Centre().y);
        const Rgba behind = window_.ReadPixels({x, y, 1, 1}).front();
        // The least contrast asked of graphics a player must make out.
        EXPECT_GE(Contrast(colours[i], behind), 3.0);
    }
}

TEST_F(ModalStatsTest, CloseIsOfferedOnlyWhenTheRecordAsksForIt) {
    EXPECT_THAT(window_.FindTexts("Close"), IsEmpty());
    record_.show_close = true;
    // The window follows the record while it is open, so setting the flag and drawing is enough;
    // it is not built again.
    window_.Frames(2);
    ASSERT_EQ(window_.FindTexts("Close").size(), 1u);
    EXPECT_FALSE(stats_->End());
    window_.ClickText("Close");
    EXPECT_EQ(record_.result, MODAL_RESULT_CONFIRM);
    EXPECT_TRUE(stats_->End());
}

}  // namespace
}  // namespace velorin::modal::test
