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

}  // namespace vessa
