#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/device_interface.h"
#include "engine/logger.h"
#include "engine/renderer_interface.h"

namespace vessa::opengl {

// The OpenGL device: owns the level, the renderer executing it and the
// plugins, and draws one frame per Display: it places the level's camera by its
// node, renders the level (twice, one eye each, in the stereo modes) and shows
// the level's default texture on screen.
class Device : public DeviceInterface {
  public:
    // context: the current OpenGL context (not owned). Sets the global OpenGL
    // state every level is drawn with: no culling, program point size,
    // alpha blending, depth test with GL_LEQUAL, seamless cube maps.
    Device(void* context, glm::uvec2 size);
    // The renderer goes first, then the plugins in list order, then the level.
    ~Device() override;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    void Clear(const glm::vec4& color) override;
    // A new level replaces the level and the renderer; plugins and stereo
    // settings stay.
    void Startup(std::unique_ptr<LevelInterface>&& level) override;
    // A plugin whose name is present replaces that plugin in its entry;
    // otherwise it fills the first entry left empty by a removal, or is appended.
    void AddPlugin(std::unique_ptr<PluginInterface>&& plugin) override;
    std::vector<PluginInterface*> GetPluginPtrs() const override;
    std::vector<std::string> GetPluginNames() const override;
    // Destroys the first plugin of that name and leaves its entry empty.
    void RemovePlugin(const std::string& name) override;
    void Display(double time) override;
    // Destroys the renderer; Display fails until the next Startup or Resize.
    void Cleanup() override;
    // Builds a new renderer of the new size, after the level's textures whose
    // size is a share of the window's have followed it. Before Startup only
    // the size is stored, for the renderer Startup will build.
    void Resize(glm::uvec2 size) override;
    glm::uvec2 GetSize() const override { return size_; }
    // Throws "No level." before Startup.
    LevelInterface& GetLevel() override;
    void* GetDeviceContext() const override { return context_; }
    // Writes the level's default texture (8-bit pixels) as a PNG file.
    void ScreenShot(const std::string& file) override;
    void SetStereo(StereoEnum stereo, float interocular_distance, const glm::vec3& focus_point,
                   bool invert_left_right) override;
    // Whether a default texture drawn at a lower resolution has its edges
    // smoothed before it is stretched over the screen (Renderer::Display; on
    // unless set). Kept for the renderers of later levels and sizes.
    void SetEdgeSmoothing(bool enable);
    DeviceEnum GetDeviceEnum() const override { return DeviceEnum::OPENGL; }
    StereoEnum GetStereoEnum() const override { return stereo_; }
    float GetInterocularDistance() const override { return interocular_distance_; }
    glm::vec3 GetFocusPoint() const override { return focus_point_; }
    std::unique_ptr<BufferInterface> CreatePointBuffer(std::vector<float>&& points) override;
    std::unique_ptr<BufferInterface> CreateIndexBuffer(
        std::vector<std::uint32_t>&& indices) override;
    std::unique_ptr<StaticMeshInterface> CreateStaticMesh(
        const StaticMeshParameter& parameter) override;
    std::unique_ptr<TextureInterface> CreateTexture(const TextureParameter& parameter) override;

  private:
    // Sets the camera's aspect ratio and builds the renderer over the level
    // with the plugins' per-mesh hook.
    void BuildRenderer();

    std::unique_ptr<LevelInterface> level_;
    std::vector<std::unique_ptr<PluginInterface>> plugins_;
    void* context_;
    glm::uvec2 size_;
    std::unique_ptr<RendererInterface> renderer_;
    StereoEnum stereo_ = StereoEnum::NONE;
    float interocular_distance_ = 0.0f;
    glm::vec3 focus_point_ = {0.0f, 0.0f, 0.0f};
    bool invert_left_right_ = false;
    bool edge_smoothing_ = true;
    Logger* logger_;
};

}  // namespace vessa::opengl
