#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/buffer_interface.h"
#include "engine/level_interface.h"
#include "engine/plugin_interface.h"
#include "engine/static_mesh_interface.h"
#include "engine/static_mesh_parameter.h"
#include "engine/texture_interface.h"
#include "engine/texture_parameter.h"
#include "engine/window_enums.h"

namespace vessa {

// Stereo rendering: one picture, or two eyes side by side. Holds any integer so
// that unsupported values (1 among them) reach the device's error.
enum class StereoEnum : std::int32_t {
    NONE = 0,
    SIDE_BY_SIDE_HALF = 2,     // each eye in one half of the window
    SIDE_BY_SIDE_QUARTER = 3,  // each eye in a lower quarter of the window
};

// Owner of everything drawn: the level, the renderer and the plugins. Also
// creates GPU objects for callers that do not know the back end.
class DeviceInterface {
  public:
    virtual void Clear(const glm::vec4& color) = 0;
    // Takes the level and builds a renderer for it.
    virtual void Startup(std::unique_ptr<LevelInterface>&& level) = 0;
    // Adds a plugin, or replaces the one of the same name.
    virtual void AddPlugin(std::unique_ptr<PluginInterface>&& plugin) = 0;
    virtual std::vector<PluginInterface*> GetPluginPtrs() const = 0;
    virtual std::vector<std::string> GetPluginNames() const = 0;
    virtual void RemovePlugin(const std::string& name) = 0;
    virtual void Display(double time) = 0;
    virtual void Cleanup() = 0;
    virtual void Resize(glm::uvec2 size) = 0;
    virtual glm::uvec2 GetSize() const = 0;
    virtual LevelInterface& GetLevel() = 0;
    // The graphic context given at construction (not owned).
    virtual void* GetDeviceContext() const = 0;
    // Saves the level's default texture as an image file.
    virtual void ScreenShot(const std::string& file) = 0;
    virtual void SetStereo(StereoEnum stereo, float interocular_distance,
                           const glm::vec3& focus_point, bool invert_left_right) = 0;
    virtual DeviceEnum GetDeviceEnum() const = 0;
    virtual StereoEnum GetStereoEnum() const = 0;
    virtual float GetInterocularDistance() const = 0;
    virtual glm::vec3 GetFocusPoint() const = 0;
    virtual std::unique_ptr<BufferInterface> CreatePointBuffer(std::vector<float>&& points) = 0;
    virtual std::unique_ptr<BufferInterface> CreateIndexBuffer(
        std::vector<std::uint32_t>&& indices) = 0;
    virtual std::unique_ptr<StaticMeshInterface> CreateStaticMesh(
        const StaticMeshParameter& parameter) = 0;
    virtual std::unique_ptr<TextureInterface> CreateTexture(const TextureParameter& parameter) = 0;
    // Windows own their device through this interface.
    virtual ~DeviceInterface() = default;
};

}  // namespace vessa
