#pragma once

#include <vector>

#include "engine/plugin_interface.h"

namespace vessa::vulkan {

// Escape in the Vulkan window: switches the presentation of every GUI plugin
// among plugins and returns true, or returns false (end the loop) when there
// is none.
bool ToggleGuiPlugins(const std::vector<PluginInterface*>& plugins);

}  // namespace vessa::vulkan
