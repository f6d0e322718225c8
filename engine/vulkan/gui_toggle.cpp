#include "engine/vulkan/gui_toggle.h"

namespace vessa::vulkan {

bool ToggleGuiPlugins(const std::vector<PluginInterface*>& /*plugins*/) {
    // No plugin here can be a GUI plugin yet: the GUI plugin interface is not
    // part of the engine core this back end builds on, and the GUI factory
    // gives no plugin for a Vulkan device. Once the interface is, every plugin
    // that implements it gets SetVisible(!IsVisible()) and Escape returns true.
    return false;
}

}  // namespace vessa::vulkan
