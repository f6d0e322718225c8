#pragma once

#include <SDL_events.h>
#include <glm/vec2.hpp>

#include "engine/material_interface.h"
#include "engine/name_interface.h"
#include "engine/static_mesh_interface.h"
#include "engine/uniform_interface.h"

namespace vessa {

class DeviceInterface;

// A plugin the device keeps and the event loop drives.
class PluginInterface : public NameInterface {
  public:
    // Once, at the start of the event loop, with the window size.
    virtual void Startup(glm::uvec2 size) = 0;
    // Sees every event; true means the plugin consumed it.
    virtual bool PollEvent(const SDL_Event& event) = 0;
    // Before each mesh is drawn; may add values to the uniform record.
    virtual void PreRender(UniformInterface& uniform, DeviceInterface& device,
                           StaticMeshInterface& static_mesh, MaterialInterface& material) = 0;
    // Once per frame after the device has drawn; false asks the loop to end.
    virtual bool Update(DeviceInterface& device, double time) = 0;
    virtual void End() = 0;
};

}  // namespace vessa
