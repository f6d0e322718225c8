/*
 * Tests the dialog where a player types a name and picks a colour, which asks a server to create
 * the character. FakeServer takes the server's place behind the dialog's callback: it can hold a
 * request open and then accept or refuse it. The dialog makes that call on another thread, so
 * tests wait on the fake's counters and then draw frames until the answer shows in record_. Tests
 * that need a held request call Hold before the click, as the call could otherwise be over before
 * they look.
 */
#include "client/modal/modal_character.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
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

// Compares doubles exactly, which works because the dialog is expected to hand on the chosen
// colour unchanged.
MATCHER_P3(IsColor, red, green, blue, "") {
    return arg.x() == red && arg.y() == green && arg.z() == blue;
}

// A stand-in for the server: records each creation asked for, holds it until
// the test lets it go, and answers with the refusal text set (empty: made).
class FakeServer {
  public:
    // The text is read when a request is let go, not when it arrives, so it also applies to one
    // still being held.
    void Answer(std::string refusal) {
        std::lock_guard<std::mutex> lock(mutex_);
        refusal_ = std::move(refusal);
    }
    void Hold(bool hold) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = hold;
        // Wakes the waiting requests; each tests held_ again, so a call that sets it to true
        // releases none.
        changed_.notify_all();
    }
    std::string Create(const std::string& name, const proto::Vector3& color) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Recorded before the wait, so Names already lists a request that is still held.
        names_.push_back(name);
        colors_.push_back(color);
        ++waiting_;
        // The wait gives the mutex up, which lets the test call Waiting and Hold meanwhile. With
        // held_ false it returns at once.
        changed_.wait(lock, [this] { return !held_; });
        // Both counters change under one lock, so no reader sees a request as neither waiting nor
        // answered.
        --waiting_;
        ++answered_;
        return refusal_;
    }
    std::vector<std::string> Names() const {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy made under the lock, as another thread may be adding names.
        return names_;
    }
    int Answered() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return answered_;
    }
    int Waiting() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    }

  private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string refusal_;
    bool held_ = false;
    int waiting_ = 0;
    int answered_ = 0;
    std::vector<std::string> names_;
    std::vector<proto::Vector3> colors_;
};

class ModalCharacterTest : public DialogTest {
  protected:
    // Lets a held request go even when a test stopped early. This body runs before the base class
    // destroys the window and its dialog, and no thread stays blocked in Create.
    ~ModalCharacterTest() override { server_->Hold(false); }

    void OpenOn(const std::vector<proto::ColorParameter>& colors) {
        Open(std::make_unique<ModalCharacter>(
            "Select Character", record_, colors,
            [server = server_](const std::string& name, const proto::Vector3& color) {
                return server->Create(name, color);
            }));
    }

    // Draws frames until the server has answered count creations in all and
    // the dialog has drawn a frame after the last answer.
    void FramesUntilAnswered(int count) {
        // count is the total since the test began, not the number of new answers: a second request
        // needs 2.
        ASSERT_TRUE(WaitUntil([&] { return server_->Answered() >= count; }));
        // The answer arrives on another thread and reaches the record only when the dialog is
        // drawn again.
        window_.Frames(2);
    }

    const std::vector<proto::ColorParameter> kColors = {MakeColor("Red", 1.0, 0.0, 0.0),
                                                        MakeColor("Green", 0.0, 1.0, 0.0),
                                                        MakeColor("Blue", 0.0, 0.0, 1.0)};
    CharacterRecord record_;
    std::shared_ptr<FakeServer> server_ = std::make_shared<FakeServer>();
};

TEST_F(ModalCharacterTest, StartsWithTheFirstColourAndAnEmptyName) {
    OpenOn(kColors);
    // The first colour is in the record as soon as the dialog opens, before any click.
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
    // The new mouse position needs a frame to take effect and the hovered button has to be drawn
    // again before its pixel is read.
    window_.Frames(2);
    EXPECT_EQ(PixelAt({labels[1].min.x - 2.0f, labels[1].Centre().y}), fills[1]);
}

TEST_F(ModalCharacterTest, LightColoursGetDarkLabels) {
    // The blue has a component of 0.95 and still gets a white label, so one strong component does
    // not make a colour light.
    OpenOn({MakeColor("white", 1.0, 1.0, 1.0), MakeColor("yellow", 1.0, 0.9, 0.2),
            MakeColor("blue", 0.25, 0.4, 0.95)});
    EXPECT_EQ(DialogText("white").colour, (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(DialogText("yellow").colour, (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(DialogText("blue").colour, (Rgba{255, 255, 255, 255}));
}

TEST_F(ModalCharacterTest, AColourClickWithoutANameDoesNothing) {
    OpenOn(kColors);
    window_.ClickText("Blue");
    // The extra frames give an unwanted reaction time to show before the test concludes that
    // nothing happened.
    window_.Frames(3);
    EXPECT_EQ(record_.result, MODAL_RESULT_NONE);
    EXPECT_THAT(record_.color, IsColor(1.0, 0.0, 0.0));
    EXPECT_FALSE(log_->done);
    EXPECT_EQ(DialogText("Blue").text, "Blue");
    EXPECT_TRUE(server_->Names().empty());
}

TEST_F(ModalCharacterTest, ANameAndAColourClickCreateTheCharacter) {
    OpenOn(kColors);
    ClickField("Name");
    // Blanks are dropped while typing: these 22 characters hold two spaces and a tab, and 19
    // remain.
    Type("Sir Lancelot\tthe Brave");
    EXPECT_EQ(record_.name, "SirLancelottheBrave");
    EXPECT_EQ(FieldText("Name"), "SirLancelottheBrave");
    EXPECT_EQ(record_.result, MODAL_RESULT_NONE);
    window_.ClickText("Green");
    FramesUntilAnswered(1);
    EXPECT_EQ(server_->Names(), std::vector<std::string>{"SirLancelottheBrave"});
    EXPECT_EQ(record_.result, MODAL_RESULT_CONFIRM);
    EXPECT_THAT(record_.color, IsColor(0.0, 1.0, 0.0));
    EXPECT_EQ(record_.name, "SirLancelottheBrave");
    EXPECT_TRUE(log_->done);
    EXPECT_TRUE(log_->destroyed);
}

TEST_F(ModalCharacterTest, WhileTheServerIsAskedTheDialogSaysSoAndTakesNoClick) {
    server_->Hold(true);
    OpenOn(kColors);
    ClickField("Name");
    Type("Ann");
    window_.ClickText("Green");
    // The GUI thread gets here while the request is held, which shows that the dialog does not
    // call the server from its drawing code.
    ASSERT_TRUE(WaitUntil([&] { return server_->Waiting() == 1; }));
    window_.Frames(2);
    EXPECT_EQ(DialogLines().front(), "Creating the character...");
    EXPECT_EQ(FieldText("Name"), "Ann");
    // This second click must neither send another request nor change the colour; the checks below
    // still find one name and, in the end, green.
    window_.ClickText("Red");
    window_.Frames(2);
    EXPECT_EQ(server_->Names().size(), 1u) << "a click while waiting asked again";
    EXPECT_EQ(record_.result, MODAL_RESULT_NONE);
    EXPECT_FALSE(log_->done);

    server_->Hold(false);
    FramesUntilAnswered(1);
    EXPECT_EQ(record_.result, MODAL_RESULT_CONFIRM);
    EXPECT_THAT(record_.color, IsColor(0.0, 1.0, 0.0));
    EXPECT_TRUE(log_->destroyed);
}

TEST_F(ModalCharacterTest, ARefusalSaysWhyAndKeepsTheNameToMend) {
    constexpr char kTaken[] = "That name is already taken. Try another.";
    server_->Answer(kTaken);
    OpenOn(kColors);
    ClickField("Name");
    Type("Ann");
    window_.ClickText("Blue");
    FramesUntilAnswered(1);
    EXPECT_EQ(DialogLines().front(), kTaken);
    EXPECT_EQ(FieldText("Name"), "Ann") << "the typed name is gone";
    EXPECT_EQ(record_.result, MODAL_RESULT_NONE);
    EXPECT_FALSE(log_->done);

    server_->Answer("");
    // ClickField leaves the cursor behind the kept text, so typing e turns Ann into Anne.
    ClickField("Name");
    Type("e");
    window_.ClickText("Red");
    FramesUntilAnswered(2);
    EXPECT_EQ(server_->Names(), (std::vector<std::string>{"Ann", "Anne"}));
    EXPECT_EQ(record_.name, "Anne");
    EXPECT_EQ(record_.result, MODAL_RESULT_CONFIRM);
    EXPECT_THAT(record_.color, IsColor(1.0, 0.0, 0.0));
    EXPECT_TRUE(log_->destroyed);
}

TEST_F(ModalCharacterTest, GoingWhileTheServerIsAskedDoesNotWaitForIt) {
    server_->Hold(true);
    OpenOn(kColors);
    ClickField("Name");
    Type("Ann");
    window_.ClickText("Green");
    ASSERT_TRUE(WaitUntil([&] { return server_->Waiting() == 1; }));
    // A new modal window takes the place of the open one while its request is still held. If the
    // old dialog waited for its thread on destruction, the frames below would never finish. The
    // new one is not wrapped, so log_ speaks only of the first.
    window_.Gui().AddModalWindow(std::make_unique<ModalCharacter>(
        "Select Character", record_, kColors,
        [](const std::string&, const proto::Vector3&) { return std::string(); }));
    window_.Frames(2);
    EXPECT_TRUE(log_->destroyed);
    server_->Hold(false);
    ASSERT_TRUE(WaitUntil([&] { return server_->Answered() == 1; }));
    window_.Frames(2);
    // Both dialogs share record_, but no button of the second is clicked, so any result here could
    // come only from the first one's late answer.
    EXPECT_EQ(record_.result, MODAL_RESULT_NONE) << "a late answer reached the record";
}

TEST_F(ModalCharacterTest, AClearedNameMakesColourClicksDoNothingAgain) {
    OpenOn(kColors);
    ClickField("Name");
    Type("x");
    // Removes the only character, so the dialog has to go by the current name and not by whether
    // one was ever typed.
    window_.PressKey(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(record_.name, "");
    window_.ClickText("Green");
    window_.Frames(3);
    EXPECT_EQ(record_.result, MODAL_RESULT_NONE);
    EXPECT_FALSE(log_->done);
    EXPECT_TRUE(server_->Names().empty());
}

TEST_F(ModalCharacterTest, NamesStopAtTheServersLongest) {
    OpenOn(kColors);
    ClickField("Name");
    // 38 bytes are typed and 32 are kept. Type sends them as 31 and 7, so the limit falls inside
    // the second event: after 30 n and the a, only the b still fits.
    Type(std::string(30, 'n') + "abcdefgh");
    EXPECT_EQ(record_.name, std::string(30, 'n') + "ab");
}

TEST_F(ModalCharacterTest, ColoursOfTheSameNameAreTwoWorkingButtons) {
    // ImGui derives a widget's identity from its label, so two equal labels clash unless the
    // dialog tells them apart in another way.
    OpenOn({MakeColor("Red", 1.0, 0.0, 0.0), MakeColor("Red", 0.5, 0.0, 0.0)});
    ClickField("Name");
    Type("Ann");
    std::vector<DrawnText> buttons = window_.FindTexts("Red");
    ASSERT_EQ(buttons.size(), 2u);
    // Takes the right-hand button by position instead of relying on the order of the found texts;
    // its red of 0.5 then proves which one answered.
    const DrawnText second = buttons[0].min.x > buttons[1].min.x ? buttons[0] : buttons[1];
    window_.Click(second.Centre());
    FramesUntilAnswered(1);
    EXPECT_EQ(record_.result, MODAL_RESULT_CONFIRM);
    EXPECT_THAT(record_.color, IsColor(0.5, 0.0, 0.0));
}

TEST_F(ModalCharacterTest, WithoutColoursThereIsNothingToChoose) {
    // The constructor itself refuses an empty list, so no window is opened and the empty callback
    // is never needed.
    EXPECT_EQ(ErrorOf([&] { ModalCharacter("Select Character", record_, {}, {}); }),
              "ModalCharacter needs at least one colour.");
}

}  // namespace
}  // namespace velorin::modal::test
