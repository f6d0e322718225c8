#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "engine/opengl/gui/gui_window_interface.h"

namespace vessa::opengl::gui::test {

using Journal = std::vector<std::string>;

// A GUI window that draws its label as text and notes each call and its
// destruction in a journal ("draw label", "end label", "~label"). The label
// tells apart windows of the same name.
class RecordingWindow : public vessa::gui::GuiWindowInterface {
  public:
    RecordingWindow(std::string name, Journal& journal, std::string label = "")
        : name_(std::move(name)),
          label_(label.empty() ? name_ : std::move(label)),
          journal_(journal) {}
    ~RecordingWindow() override { journal_.push_back("~" + label_); }

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    bool DrawCallback() override {
        journal_.push_back("draw " + label_);
        ImGui::TextUnformatted(label_.c_str());
        if (action) action();
        return draw_result;
    }
    bool End() override {
        journal_.push_back("end " + label_);
        return end_result;
    }

    // Runs inside DrawCallback, after the label is drawn.
    std::function<void()> action;
    bool draw_result = true;
    bool end_result = false;

  private:
    std::string name_;
    std::string label_;
    Journal& journal_;
};

}  // namespace vessa::opengl::gui::test
