#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/device_interface.h"
#include "engine/level_interface.h"
#include "engine/plugin_interface.h"

namespace vessa::common {

// Builds the level from its file when the loop starts (the window's size and
// OpenGL context are final then) and hands it to the device.
class Draw : public PluginInterface {
  public:
    // The only source: build the level from level_file.
    static constexpr std::int32_t LEVEL_FROM_FILE = 0;

    Draw(glm::uvec2 size, std::int32_t level_source, std::filesystem::path level_file,
         DeviceInterface& device);

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    // The level is built at the size recorded at creation, not this one.
    void Startup(glm::uvec2 size) override;
    bool PollEvent(const SDL_Event& event) override;
    void PreRender(UniformInterface& uniform, DeviceInterface& device,
                   StaticMeshInterface& static_mesh, MaterialInterface& material) override;
    bool Update(DeviceInterface& device, double time) override;
    void End() override {}

  private:
    glm::uvec2 size_;
    std::int32_t level_source_;
    std::filesystem::path level_file_;
    std::unique_ptr<LevelInterface> level_;
    DeviceInterface* device_;
    std::string name_;
};

}  // namespace vessa::common
