#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/window_interface.h"

namespace vessa::common {

// What a program runs the engine through: owns the window (and through it the
// device), loads a level into the device when the loop starts, and runs the loop.
class Application {
  public:
    explicit Application(std::unique_ptr<WindowInterface> window);

    WindowInterface& GetWindow() { return *window_; }

    // Installs the draw plugin for level_file, replacing an earlier one. The
    // file is read only when the loop starts.
    void Startup(std::filesystem::path level_file);
    // Runs the window's loop; callback runs once per frame.
    void Run(std::function<void()> callback);
    void Resize(glm::uvec2 size, FullScreenEnum full_screen);

  private:
    std::unique_ptr<WindowInterface> window_;
    std::string draw_name_;
};

}  // namespace vessa::common
