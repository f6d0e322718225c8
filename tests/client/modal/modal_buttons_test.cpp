/*
 * Runs one test over each button of the four dialogs that end with two buttons: server, death,
 * victory and disconnected. A ButtonCase carries how to make the dialog, the lines it should show,
 * the button to click and where to read the answer. The test checks the text, clicks, then checks
 * that the answer was written and that the plugin dropped the dialog.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/modal/modal_death.h"
#include "client/modal/modal_disconnected.h"
#include "client/modal/modal_server.h"
#include "client/modal/modal_victory.h"
#include "tests/client/modal/dialog_test.h"
#include "tests/support/case_name.h"

namespace velorin::modal::test {
namespace {

using testing::ElementsAreArray;
using velorin::test::CaseName;

// The records the dialogs answer in.
struct Records {
    // ModalServer answers inside its own record, the other three dialogs in the plain result
    // below. Both start at none, so a written answer stands out.
    ServerRecord server{"localhost:50051", true, MODAL_RESULT_NONE};
    std::int32_t result = MODAL_RESULT_NONE;
};

struct ButtonCase {
    // CaseName builds the test's name from the parameter, so each case needs a name of its own.
    std::string name;
    std::function<std::unique_ptr<vessa::gui::GuiWindowInterface>(Records&)> make;
    // What the dialog shows, top to bottom, left to right.
    std::vector<std::string> lines;
    std::string button;
    std::int32_t expected;
    // Picks the record this case's dialog writes to, which lets one test body serve both kinds.
    std::function<std::int32_t(const Records&)> result;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ButtonCase& button_case) {
    return out << button_case.name;
}

std::int32_t ServerResult(const Records& records) {
    return records.server.result;
}
std::int32_t PlainResult(const Records& records) {
    return records.result;
}

// The dialog writes its answer into the records passed in, so they have to stay alive while it is
// open.
std::unique_ptr<vessa::gui::GuiWindowInterface> MakeServer(Records& records) {
    return std::make_unique<ModalServer>("Select Server", records.server);
}
std::unique_ptr<vessa::gui::GuiWindowInterface> MakeDeath(Records& records) {
    return std::make_unique<ModalDeath>("Death...", records.result);
}
std::unique_ptr<vessa::gui::GuiWindowInterface> MakeVictory(Records& records) {
    return std::make_unique<ModalVictory>("Victory...", records.result);
}
std::unique_ptr<vessa::gui::GuiWindowInterface> MakeDisconnected(Records& records) {
    return std::make_unique<ModalDisconnected>("Disconnected", records.result);
}

// The field's text and its label read as one line.
const std::vector<std::string> kServerLines = {"localhost:50051               Server", "SSL enable",
                                               "Connect", "Cancel"};
const std::vector<std::string> kDeathLines = {"You are dead.", "Respawn", "Exit"};
const std::vector<std::string> kVictoryLines = {"You are victorious.", "Respawn", "Exit"};
const std::vector<std::string> kDisconnectedLines = {"Disconnected from server", "Reconnect",
                                                     "Cancel"};

class ButtonTest : public DialogTest, public testing::WithParamInterface<ButtonCase> {};

// The expected answers are plain numbers, 1 for the first button and 2 for the second, so the
// cases also pin the values behind the named results.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, ButtonTest,
    testing::Values(
        ButtonCase{"ServerConnect", MakeServer, kServerLines, "Connect", 1, ServerResult},
        ButtonCase{"ServerCancel", MakeServer, kServerLines, "Cancel", 2, ServerResult},
        ButtonCase{"DeathRespawn", MakeDeath, kDeathLines, "Respawn", 1, PlainResult},
        ButtonCase{"DeathExit", MakeDeath, kDeathLines, "Exit", 2, PlainResult},
        ButtonCase{"VictoryRespawn", MakeVictory, kVictoryLines, "Respawn", 1, PlainResult},
        ButtonCase{"VictoryExit", MakeVictory, kVictoryLines, "Exit", 2, PlainResult},
        ButtonCase{"DisconnectedReconnect", MakeDisconnected, kDisconnectedLines, "Reconnect", 1,
                   PlainResult},
        ButtonCase{"DisconnectedCancel", MakeDisconnected, kDisconnectedLines, "Cancel", 2,
                   PlainResult}),
    CaseName());

TEST_P(ButtonTest, EachButtonWritesItsResultAndEndsTheDialog) {
    const ButtonCase& button_case = GetParam();
    Records records;
    Open(button_case.make(records));
    // Stops here when the text differs, since clicking a button that is not there would tell
    // nothing more.
    ASSERT_THAT(DialogLines(), ElementsAreArray(button_case.lines));
    // The two buttons share the last line.
    const std::vector<std::vector<velorin::test::DrawnText>> rows = RowsOf(DialogTexts());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().size(), 2u);
    // The sum covers both records at once, so opening a dialog must not have written an answer to
    // either of them.
    EXPECT_EQ(ServerResult(records) + PlainResult(records), MODAL_RESULT_NONE);

    window_.ClickText(button_case.button);
    EXPECT_EQ(button_case.result(records), button_case.expected);
    // done is the last answer of End; destroyed shows that the plugin then let go of the dialog.
    // Both have happened by the time the click returns.
    EXPECT_TRUE(log_->done);
    EXPECT_TRUE(log_->destroyed);
    // DialogLines reads the last frame drawn, so one more frame is needed to see the screen
    // without the popup.
    window_.Frame();
    EXPECT_THAT(DialogLines(), testing::IsEmpty());
}

}  // namespace
}  // namespace velorin::modal::test
