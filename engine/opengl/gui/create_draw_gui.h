#pragma once

#include <filesystem>
#include <memory>

#include "engine/opengl/gui/draw_gui_interface.h"
#include "engine/window_interface.h"

namespace vessa::opengl::gui {

// The GUI plugin for the window's device: an SDL2OpenGLDrawGui for an OpenGL
// device, nothing for any other. An empty font_file gives ImGui's default
// font. The plugin is handed to the device with AddPlugin.
std::unique_ptr<vessa::gui::DrawGuiInterface> CreateDrawGui(WindowInterface& window,
                                                            const std::filesystem::path& font_file,
                                                            float font_size);

}  // namespace vessa::opengl::gui
