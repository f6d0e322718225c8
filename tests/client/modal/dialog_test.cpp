/*
 * Opens a dialog as a modal popup in a hidden window, drives it with simulated mouse and keyboard
 * input and reads back what was drawn. Open wraps the dialog in a WatchedDialog, which passes the
 * calls on and notes them in a log that the fixture shares, so the log can be read after the
 * dialog is gone. The reading methods build on one another: DialogTexts filters the last frame's
 * texts by popup, RowsOf sorts them into lines, and FieldRow and FieldText pick a field out of
 * those lines. Open has to come first, since it sets the name by which the popup is found.
 */
#include "tests/client/modal/dialog_test.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace velorin::modal::test {

using velorin::test::DrawnText;

WatchedDialog::WatchedDialog(std::unique_ptr<vessa::gui::GuiWindowInterface> dialog,
                             std::shared_ptr<DialogLog> log)
    : dialog_(std::move(dialog)), log_(std::move(log)) {}

WatchedDialog::~WatchedDialog() {
    // The dialog goes first, so destroyed turns true only once its destructor has finished.
    dialog_.reset();
    log_->destroyed = true;
}

bool WatchedDialog::DrawCallback() {
    ++log_->draws;
    return dialog_->DrawCallback();
}

bool WatchedDialog::End() {
    log_->done = dialog_->End();
    return log_->done;
}

DialogTest::DialogTest() {
    window_.ShowTextures({{"Output", kSize}}, "Output");
    window_.Gui().SetVisible(false);
}

void DialogTest::Open(std::unique_ptr<vessa::gui::GuiWindowInterface> dialog) {
    // The name is read before the move below, which leaves dialog null.
    dialog_name_ = dialog->GetName();
    window_.Gui().AddModalWindow(std::make_unique<WatchedDialog>(std::move(dialog), log_));
    // A popup that sizes itself to its contents shows from its second frame.
    window_.Frames(2);
}

std::vector<DrawnText> DialogTest::DialogTexts() const {
    std::vector<DrawnText> texts;
    const ImGuiWindow* popup = ImGui::FindWindowByName(dialog_name_.c_str());
    // A popup ImGui has not created yet yields no texts rather than a failure.
    if (popup == nullptr) return texts;
    const float title_bottom = popup->TitleBarRect().Max.y;
    for (DrawnText& text : window_.Texts()) {
        if (text.window == dialog_name_ && text.min.y >= title_bottom) {
            texts.push_back(std::move(text));
        }
    }
    std::vector<DrawnText> ordered;
    for (std::vector<DrawnText>& row : RowsOf(std::move(texts))) {
        ordered.insert(ordered.end(), row.begin(), row.end());
    }
    return ordered;
}

std::vector<std::string> DialogTest::DialogLines() const {
    return velorin::test::TextsOf(DialogTexts());
}

DrawnText DialogTest::DialogText(const std::string& text) const {
    std::vector<DrawnText> found;
    for (const DrawnText& drawn : DialogTexts()) {
        if (drawn.text == text) found.push_back(drawn);
    }
    // ASSERT cannot be used in a function that returns a value, so an empty DrawnText stands in
    // after a failure and front is not called on an empty vector.
    EXPECT_EQ(found.size(), 1u) << "\"" << text << "\" in the dialog";
    return found.empty() ? DrawnText{} : found.front();
}

std::vector<DrawnText> DialogTest::FieldRow(const std::string& label) const {
    // ImGui draws a field's label to its right, so the label ends the last text of its row. If
    // several rows match, the topmost wins.
    for (std::vector<DrawnText>& row : RowsOf(DialogTexts())) {
        if (row.back().text.ends_with(label)) return row;
    }
    ADD_FAILURE() << "No field labelled \"" << label << "\"";
    return {};
}

std::string DialogTest::FieldText(const std::string& label) const {
    const std::vector<DrawnText> row = FieldRow(label);
    if (row.empty()) return "";
    // An idle field's text and its label read as one line, the gap as spaces;
    // the cursor of a field being edited ends its text's line.
    std::string text;
    for (std::size_t i = 0; i + 1 < row.size(); ++i) text += row[i].text;
    std::string last = row.back().text;
    // FieldRow has made sure that the label ends this text, so the length cannot go below zero.
    // From "localhost:50051     Server" this cuts Server and then the gap; spaces at the end of
    // the field's own text are lost with it.
    last.erase(last.size() - label.size());
    while (!last.empty() && last.back() == ' ') last.pop_back();
    return text + last;
}

void DialogTest::ClickField(const std::string& label) {
    // Fields start one window padding in from the popup's left edge.
    const ImGuiWindow* popup = ImGui::FindWindowByName(dialog_name_.c_str());
    ASSERT_NE(popup, nullptr);
    const std::vector<DrawnText> row = FieldRow(label);
    ASSERT_FALSE(row.empty());
    // The label gives the height and the popup's edge the column, so the click lands in the field
    // even when it is empty.
    window_.Click({popup->InnerRect.Min.x + popup->WindowPadding.x + 6.0f, row.back().Centre().y});
    // The click puts the cursor wherever it hit the text; End moves it behind the last character,
    // so typing appends.
    window_.PressKey(SDL_SCANCODE_END);
}

void DialogTest::Type(const std::string& text) {
    // A text input event carries at most 31 bytes.
    for (std::size_t start = 0; start < text.size(); start += 31) {
        // Cuts by bytes: a text of 38 goes out as 31 and 7. An empty text sends no event and only
        // draws the frame below.
        window_.TypeText(text.substr(start, 31));
    }
    window_.Frame();
}

void DialogTest::SelectAll() {
    // The SDL back end reads Ctrl from SDL's modifier state with each key.
    SDL_SetModState(KMOD_LCTRL);
    window_.KeyDown(SDL_SCANCODE_A);
    window_.Frame();
    // Cleared only after a frame has handled the A key with Ctrl held, and before anything else is
    // typed, which would otherwise count as a shortcut.
    SDL_SetModState(KMOD_NONE);
    window_.KeyUp(SDL_SCANCODE_A);
    window_.Frame();
}

std::array<std::uint8_t, 4> DialogTest::PixelAt(glm::vec2 point) const {
    const auto x = static_cast<unsigned>(point.x);
    // OpenGL counts rows from the bottom: with a height of 320, y 0 becomes row 319 and y 10.7
    // becomes 309. The point must lie inside the window, or the unsigned subtraction wraps.
    const auto y = kSize.y - 1 - static_cast<unsigned>(point.y);
    return window_.ReadPixels({x, y, 1, 1}).front();
}

std::vector<std::vector<DrawnText>> RowsOf(std::vector<DrawnText> texts) {
    // Sorting by top edge first makes the first text of each row its highest, which the grouping
    // below measures from.
    std::sort(texts.begin(), texts.end(),
              [](const DrawnText& a, const DrawnText& b) { return a.min.y < b.min.y; });
    std::vector<std::vector<DrawnText>> rows;
    for (DrawnText& text : texts) {
        // Glyph tops of one line differ by a few pixels; lines are further apart.
        if (rows.empty() || text.min.y - rows.back().front().min.y > 6.0f) rows.emplace_back();
        rows.back().push_back(std::move(text));
    }
    // Done only after grouping, because sorting by x may move the highest text away from the
    // front.
    for (std::vector<DrawnText>& row : rows) {
        std::sort(row.begin(), row.end(),
                  [](const DrawnText& a, const DrawnText& b) { return a.min.x < b.min.x; });
    }
    return rows;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the clock, so one that already holds succeeds even with a
    // limit of zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace velorin::modal::test
