/*
 * Clicks and types in the server dialog and reads the record it edits. Edits of the text and the
 * check box reach the record as they are made, before "Connect" adds the result. The field holds
 * at most 1023 bytes, so the tests with long addresses tell apart what the record keeps and what
 * the field can carry.
 */
#include "client/modal/modal_server.h"

#include <memory>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/client/modal/dialog_test.h"

namespace velorin::modal::test {
namespace {

class ModalServerTest : public DialogTest {
  protected:
    void OpenOn(const std::string& address) {
        // Set before the dialog is built, since the dialog starts from the record.
        record_.server = address;
        Open(std::make_unique<ModalServer>("Select Server", record_));
    }

    ServerRecord record_;
};

TEST_F(ModalServerTest, ConnectWithoutEditingKeepsTheAddressAndTls) {
    OpenOn("localhost:50051");
    EXPECT_EQ(FieldText("Server"), "localhost:50051");
    window_.ClickText("Connect");
    EXPECT_EQ(record_.result, MODAL_RESULT_CONFIRM);
    EXPECT_EQ(record_.server, "localhost:50051");
    EXPECT_TRUE(record_.ssl_enable);
}

TEST_F(ModalServerTest, TheCheckBoxSwitchesTlsInTheRecord) {
    OpenOn("localhost:50051");
    window_.ClickText("SSL enable");
    EXPECT_FALSE(record_.ssl_enable);
    window_.ClickText("SSL enable");
    EXPECT_TRUE(record_.ssl_enable);
    // The third click leaves it off: on, off, on, off.
    window_.ClickText("SSL enable");
    window_.ClickText("Connect");
    EXPECT_EQ(record_.result, MODAL_RESULT_CONFIRM);
    EXPECT_FALSE(record_.ssl_enable);
}

TEST_F(ModalServerTest, AClearedFieldHandsAnEmptyAddress) {
    OpenOn("localhost:50051");
    ClickField("Server");
    SelectAll();
    window_.PressKey(SDL_SCANCODE_DELETE);
    EXPECT_EQ(record_.server, "");
    EXPECT_EQ(FieldText("Server"), "");
    window_.ClickText("Connect");
    EXPECT_EQ(record_.result, MODAL_RESULT_CONFIRM);
    EXPECT_EQ(record_.server, "");
}

TEST_F(ModalServerTest, BlanksAreRejectedAsTyped) {
    OpenOn("game.example");
    ClickField("Server");
    // The leading blank, the tab and the last blank are dropped, so ":50051" is added at the end
    // of the text.
    Type(" :50\t051 ");
    EXPECT_EQ(record_.server, "game.example:50051");
    EXPECT_EQ(FieldText("Server"), "game.example:50051");
    EXPECT_EQ(record_.result, MODAL_RESULT_NONE);
}

TEST_F(ModalServerTest, TypingStopsAt1023Bytes) {
    OpenOn("");
    ClickField("Server");
    // 1000 + 23 = 1023 bytes fit; the other 77 are dropped.
    Type(std::string(1000, 'a') + std::string(100, 'b'));
    EXPECT_EQ(record_.server, std::string(1000, 'a') + std::string(23, 'b'));
}

TEST_F(ModalServerTest, ALongerAddressStaysWholeInTheRecordUntilEdited) {
    // 1022 + 5 = 1027 bytes, four more than the field holds.
    const std::string address = std::string(1022, 'a') + "bcdef";
    OpenOn(address);
    // Only an edit writes the field back.
    window_.ClickText("Connect");
    EXPECT_EQ(record_.server, address);
}

TEST_F(ModalServerTest, AnEditOfALongerAddressKeepsItsFirst1023Bytes) {
    OpenOn(std::string(1022, 'a') + "bcdef");
    ClickField("Server");
    // The field holds 1022 times 'a' and the 'b'. Backspace removes the 'b', which leaves room for
    // one byte: the 'x' of "xyz".
    window_.PressKey(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(record_.server, std::string(1022, 'a'));
    Type("xyz");
    EXPECT_EQ(record_.server, std::string(1022, 'a') + "x");
}

}  // namespace
}  // namespace velorin::modal::test
