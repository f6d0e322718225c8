#pragma once

#include <vector>

#include "engine/device_interface.h"
#include "engine/plugin_interface.h"

namespace vessa {

// The device's current plugins without empty entries; none without a device.
// Taken afresh at each use because plugins may add or remove plugins.
inline std::vector<PluginInterface*> GetDevicePlugins(const DeviceInterface* device) {
    std::vector<PluginInterface*> plugins;
    if (!device) return plugins;
    for (PluginInterface* plugin : device->GetPluginPtrs()) {
        if (plugin) plugins.push_back(plugin);
    }
    return plugins;
}

// Offers an event to every plugin of the device, each of which sees it even
// after another consumed it; true when any plugin consumed it.
inline bool OfferEventToPlugins(const DeviceInterface* device, const SDL_Event& event) {
    bool consumed = false;
    for (PluginInterface* plugin : GetDevicePlugins(device)) {
        if (plugin->PollEvent(event)) consumed = true;
    }
    return consumed;
}

}  // namespace vessa
