#pragma once

#include <cstdint>
#include <string>

#include "engine/logger.h"
#include "engine/opengl/gui/gui_window_interface.h"

namespace vessa::gui {

// The log window: the latest lines of the engine logger's GUI buffer, oldest
// at the top, each in the colour of its level. It follows new lines while it
// is scrolled to the bottom.
class WindowLogger : public GuiWindowInterface {
  public:
    // How many lines are copied from the buffer per drawn frame.
    static constexpr std::uint32_t kLineCount = 100;

    // Shows the process-wide logger.
    explicit WindowLogger(std::string name);
    WindowLogger(Logger& logger, std::string name);

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    // Throws "Unknown log level!" for a buffered level outside 0 to 6.
    bool DrawCallback() override;
    bool End() override { return false; }

  private:
    Logger* logger_;
    std::string name_;
};

}  // namespace vessa::gui
