#include "client/modal/modal_character.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rules/vector_math.h"
#include "tests/client/modal/dialog_test.h"
#include "tests/support/error_of.h"

namespace velorin::modal::test {
namespace {

using testing::ElementsAre;
using velorin::test::DrawnText;
using velorin::test::ErrorOf;
using Rgba = std::array<std::uint8_t, 4>;

proto::ColorParameter MakeColor(const std::string& name, double red, double green, double blue) {
    proto::ColorParameter color;
    color.set_name(name);
    *color.mutable_color() = MakeVector3(red, green, blue);
    return color;
}

MATCHER_P3(IsColor, red, green, blue, "") {
    return arg.x() == red && arg.y() == green && arg.z() == blue;
}

class ModalCharacterTest : public DialogTest {
  protected:
    void OpenOn(const std::vector<proto::ColorParameter>& colors) {
        Open(std::make_unique<ModalCharacter>("Select Character", record_, colors));
    }

    const std::vector<proto::ColorParameter> kColors = {MakeColor("Red", 1.0, 0.0, 0.0),
                                                        MakeColor("Green", 0.0, 1.0, 0.0),
                                                        MakeColor("Blue", 0.0, 0.0, 1.0)};
    CharacterRecord record_;
};

TEST_F(ModalCharacterTest, StartsWithTheFirstColourAndAnEmptyName) {
    OpenOn(kColors);
    EXPECT_THAT(record_.color, IsColor(1.0, 0.0, 0.0));
    EXPECT_EQ(record_.name, "");
    EXPECT_EQ(FieldText("Name"), "");
    EXPECT_THAT(DialogLines(), ElementsAre("Name", "Red", "Green", "Blue"));
}

TEST_F(ModalCharacterTest, ColourButtonsStandOnOneLineInTheirColours) {
    OpenOn(kColors);
    const std::vector<DrawnText> labels = {DialogText("Red"), DialogText("Green"),
                                           DialogText("Blue")};
    const std::vector<Rgba> fills = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i].text);
        EXPECT_NEAR(labels[i].Centre().y, labels[0].Centre().y, 2.0f);
        if (i > 0) {
            EXPECT_GT(labels[i].min.x, labels[i - 1].max.x);
        }
        // Inside the button, left of its label.
        EXPECT_EQ(PixelAt({labels[i].min.x - 2.0f, labels[i].Centre().y}), fills[i]);
    }
    // Hovered, a button keeps its colour.
    window_.MoveMouse(labels[1].Centre());
    window_.Frames(2);
    EXPECT_EQ(PixelAt({labels[1].min.x - 2.0f, labels[1].Centre().y}), fills[1]);
}

TEST_F(ModalCharacterTest, LightColoursGetDarkLabels) {
    OpenOn({MakeColor("white", 1.0, 1.0, 1.0), MakeColor("yellow", 1.0, 0.9, 0.2),
            MakeColor("blue", 0.25, 0.4, 0.95)});
    EXPECT_EQ(DialogText("white").colour, (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(DialogText("yellow").colour, (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(DialogText("blue").colour, (Rgba{255, 255, 255, 255}));
}

TEST_F(ModalCharacterTest, AColourClickWithoutANameDoesNothing) {
    OpenOn(kColors);
    window_.ClickText("Blue");
    window_.Frame();
    EXPECT_EQ(record_.result, MODAL_RESULT_NONE);
    EXPECT_THAT(record_.color, IsColor(1.0, 0.0, 0.0));
    EXPECT_FALSE(log_->done);
    EXPECT_EQ(DialogText("Blue").text, "Blue");
}

TEST_F(ModalCharacterTest, ANameAndAColourClickChooseTheCharacter) {
    OpenOn(kColors);
    ClickField("Name");
    Type("Sir Lancelot\tthe Brave");
    EXPECT_EQ(record_.name, "SirLancelottheBrave");
    EXPECT_EQ(FieldText("Name"), "SirLancelottheBrave");
    EXPECT_EQ(record_.result, MODAL_RESULT_NONE);
    window_.ClickText("Green");
    EXPECT_EQ(record_.result, MODAL_RESULT_CONFIRM);
    EXPECT_THAT(record_.color, IsColor(0.0, 1.0, 0.0));
    EXPECT_EQ(record_.name, "SirLancelottheBrave");
    EXPECT_TRUE(log_->done);
    EXPECT_TRUE(log_->destroyed);
}

TEST_F(ModalCharacterTest, AClearedNameMakesColourClicksDoNothingAgain) {
    OpenOn(kColors);
    ClickField("Name");
    Type("x");
    window_.PressKey(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(record_.name, "");
    window_.ClickText("Green");
    EXPECT_EQ(record_.result, MODAL_RESULT_NONE);
    EXPECT_FALSE(log_->done);
}

TEST_F(ModalCharacterTest, NamesStopAt63Bytes) {
    OpenOn(kColors);
    ClickField("Name");
    Type(std::string(60, 'n') + "abcdefgh");
    EXPECT_EQ(record_.name, std::string(60, 'n') + "abc");
}

TEST_F(ModalCharacterTest, ColoursOfTheSameNameAreTwoWorkingButtons) {
    OpenOn({MakeColor("Red", 1.0, 0.0, 0.0), MakeColor("Red", 0.5, 0.0, 0.0)});
    ClickField("Name");
    Type("Ann");
    std::vector<DrawnText> buttons = window_.FindTexts("Red");
    ASSERT_EQ(buttons.size(), 2u);
    const DrawnText second = buttons[0].min.x > buttons[1].min.x ? buttons[0] : buttons[1];
    window_.Click(second.Centre());
    EXPECT_EQ(record_.result, MODAL_RESULT_CONFIRM);
    EXPECT_THAT(record_.color, IsColor(0.5, 0.0, 0.0));
}

TEST_F(ModalCharacterTest, WithoutColoursThereIsNothingToChoose) {
    EXPECT_EQ(ErrorOf([&] { ModalCharacter("Select Character", record_, {}); }),
              "ModalCharacter needs at least one colour.");
}

}  // namespace
}  // namespace velorin::modal::test
