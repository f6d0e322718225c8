/*
 * Flips each GUI plugin's visibility on its own, not to a common state, so a shown and a hidden
 * plugin trade places.
 */
#include "engine/vulkan/gui_toggle.h"

#include "engine/opengl/gui/draw_gui_interface.h"

namespace vessa::vulkan {

bool ToggleGuiPlugins(const std::vector<PluginInterface*>& plugins) {
    bool found = false;
    for (PluginInterface* plugin : plugins) {
        auto* gui = dynamic_cast<gui::DrawGuiInterface*>(plugin);
        // Null entries are skipped here as well, since dynamic_cast of null gives null.
        if (!gui) continue;
        gui->SetVisible(!gui->IsVisible());
        found = true;
    }
    return found;
}

}  // namespace vessa::vulkan
