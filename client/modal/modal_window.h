#pragma once

#include <string>
#include <utility>

#include "engine/opengl/gui/gui_window_interface.h"

namespace velorin::modal {

// What every dialog has: its name, which the GUI plugin uses as the popup's
// title and identifier, and the done flag that tells the plugin to close it.
class ModalWindow : public vessa::gui::GuiWindowInterface {
  public:
    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    bool End() override { return done_; }

  protected:
    explicit ModalWindow(std::string name) : name_(std::move(name)) {}

    void Finish() { done_ = true; }

  private:
    std::string name_;
    bool done_ = false;
};

}  // namespace velorin::modal
