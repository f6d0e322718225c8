/*
 * Picks the GUI plugin by the kind of the window's device; callers must expect a null pointer, and
 * own the plugin until they hand it to the device.
 */
#include "engine/opengl/gui/create_draw_gui.h"

#include "engine/opengl/gui/sdl2_opengl_draw_gui.h"

namespace vessa::opengl::gui {

std::unique_ptr<vessa::gui::DrawGuiInterface> CreateDrawGui(WindowInterface& window,
                                                            const std::filesystem::path& font_file,
                                                            float font_size) {
    if (window.GetDevice().GetDeviceEnum() != DeviceEnum::OPENGL) return nullptr;
    return std::make_unique<SDL2OpenGLDrawGui>(window, font_file, font_size);
}

}  // namespace vessa::opengl::gui
