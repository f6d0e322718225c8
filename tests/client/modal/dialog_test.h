#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/vec2.hpp>

#include "engine/opengl/gui/gui_window_interface.h"
#include "tests/support/hidden_gui_window.h"

namespace velorin::modal::test {

// What the GUI plugin did with a dialog.
struct DialogLog {
    int draws = 0;
    // The last answer of the dialog's End.
    bool done = false;
    bool destroyed = false;
};

// Hands a dialog to the GUI plugin and notes what the plugin does with it.
class WatchedDialog : public vessa::gui::GuiWindowInterface {
  public:
    WatchedDialog(std::unique_ptr<vessa::gui::GuiWindowInterface> dialog,
                  std::shared_ptr<DialogLog> log);
    ~WatchedDialog() override;
    WatchedDialog(const WatchedDialog&) = delete;
    WatchedDialog& operator=(const WatchedDialog&) = delete;

    std::string GetName() const override { return dialog_->GetName(); }
    void SetName(const std::string& name) override { dialog_->SetName(name); }
    bool DrawCallback() override;
    bool End() override;

  private:
    std::unique_ptr<vessa::gui::GuiWindowInterface> dialog_;
    std::shared_ptr<DialogLog> log_;
};

// A hidden window in the game presentation, its level's default texture
// filling it, where a dialog opens as the modal popup over the game view.
class DialogTest : public testing::Test {
  protected:
    static constexpr glm::uvec2 kSize = {480, 320};

    DialogTest();

    // Gives the dialog to the plugin and draws the frames it takes to show.
    void Open(std::unique_ptr<vessa::gui::GuiWindowInterface> dialog);

    // The texts drawn in the last frame inside the dialog's popup below its
    // title bar, top to bottom, left to right.
    std::vector<velorin::test::DrawnText> DialogTexts() const;
    std::vector<std::string> DialogLines() const;
    // The one text of the popup that reads exactly text; fails the test unless
    // there is exactly one.
    velorin::test::DrawnText DialogText(const std::string& text) const;

    // The texts of the popup's line that ends with a field's label, left to
    // right.
    std::vector<velorin::test::DrawnText> FieldRow(const std::string& label) const;
    // The text the field labelled label shows.
    std::string FieldText(const std::string& label) const;
    // Clicks into the text field labelled label and puts the cursor at the end
    // of its text.
    void ClickField(const std::string& label);
    // Types text into the focused field, as SDL's text input events would
    // bring it, and draws a frame.
    void Type(const std::string& text);
    // Selects the focused field's whole text (Ctrl+A).
    void SelectAll();

    // The colour of the window's pixel at a screen point (y down).
    std::array<std::uint8_t, 4> PixelAt(glm::vec2 point) const;

    velorin::test::HiddenGuiWindow window_{kSize};
    std::shared_ptr<DialogLog> log_ = std::make_shared<DialogLog>();
    std::string dialog_name_;
};

// Texts grouped into lines of the screen, top to bottom, each left to right.
std::vector<std::vector<velorin::test::DrawnText>> RowsOf(
    std::vector<velorin::test::DrawnText> texts);

// Polls until condition holds, for at most limit; says whether it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace velorin::modal::test
