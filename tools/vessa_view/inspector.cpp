/*
 * Sets up a debug GUI with a log window, gives it to the window's device as a plugin and binds F1
 * to show or hide it.
 */
#include "tools/vessa_view/inspector.h"

#include <SDL.h>

#include <memory>
#include <stdexcept>

#include "engine/opengl/gui/create_draw_gui.h"
#include "engine/opengl/gui/window_logger.h"

namespace vessa::view {

void AddInspector(WindowInterface& window) {
    // ImGui's own font: the viewer needs no assets beyond the level.
    auto gui = opengl::gui::CreateDrawGui(window, {}, 13.0f);
    if (!gui) throw std::runtime_error("The inspector needs an OpenGL device.");
    gui->AddWindow(std::make_unique<gui::WindowLogger>("Logger"));
    gui->SetVisible(false);
    gui->SetKeyboardPassthrough(true);
    window.GetDevice().AddPlugin(std::move(gui));
    // The pointer was moved into the device, so the callback searches the plugins for it. It keeps
    // a reference to the window, which must outlive it.
    window.AddKeyCallback(SDLK_F1, [&window] {
        for (PluginInterface* plugin : window.GetDevice().GetPluginPtrs()) {
            if (auto* draw_gui = dynamic_cast<gui::DrawGuiInterface*>(plugin)) {
                draw_gui->SetVisible(!draw_gui->IsVisible());
            }
        }
        return true;
    });
}

}  // namespace vessa::view
