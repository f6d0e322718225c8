#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/level_interface.h"
#include "engine/logger.h"
#include "engine/object_id.h"
#include "engine/opengl/edge_smoothing.h"
#include "engine/opengl/frame_buffer.h"
#include "engine/opengl/render_buffer.h"
#include "engine/proto/texture.pb.h"
#include "engine/renderer_interface.h"

namespace vessa::opengl {

// Executes a level with OpenGL. Every entry of the level's mesh/material list
// draws its node's mesh with the material's program into the program's output
// textures, attached as colour attachments of the renderer's own frame buffer;
// Display then shows the level's default texture on the screen through the
// built-in display program ("asset/shader/opengl/display.*", sampler "Display").
// A default texture drawn at a lower resolution (its shown region less than
// the whole) has its edges smoothed at its own size first (EdgeSmoothing), and
// the display stretches the smoothed copy.
//
// Entries marked PRE_RENDER are drawn only by the first RenderAllMeshes after
// construction, once into every face of their cube-map outputs.
class Renderer : public RendererInterface {
  public:
    // Registers another "DisplayProgram" and "DisplayMaterial" in the level;
    // the level needs a default texture. The depth buffer of the frame buffer
    // has the size of the viewport.
    Renderer(LevelInterface& level, glm::uvec4 viewport);
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void SetProjection(const glm::mat4& projection) override { projection_ = projection; }
    void SetView(const glm::mat4& view) override { view_ = view; }
    void SetModel(const glm::mat4& model) override { model_ = model; }
    void SetCubeMapTarget(proto::TextureFrame texture_frame) override {
        cube_map_target_ = texture_frame;
    }
    void SetViewport(glm::uvec4 viewport) override;
    void RenderMesh(StaticMeshInterface& static_mesh, MaterialInterface& material,
                    const glm::mat4& projection, const glm::mat4& view, const glm::mat4& model,
                    double time) override;
    // A node without mesh clears colour and depth of the frame buffer bound at
    // that moment (the screen).
    void RenderNode(ObjectId node_id, ObjectId material_id, const glm::mat4& projection,
                    const glm::mat4& view, double time) override;
    void RenderAllMeshes(const glm::mat4& projection, const glm::mat4& view, double time) override;
    // Draws into the default frame buffer over the stored viewport.
    void Display(double time) override;
    // Whether Display smooths the edges of a picture drawn at a lower
    // resolution before it stretches it (on unless set): off, such a picture
    // is stretched bilinearly as it is, which costs one pass over it less.
    void SetEdgeSmoothing(bool enable) { edge_smoothing_enabled_ = enable; }
    void SetDepthTest(bool enable) override;
    void SetDrawCallback(
        std::function<void(UniformInterface&, StaticMeshInterface&, MaterialInterface&)> callback)
        override {
        draw_callback_ = std::move(callback);
    }

  private:
    glm::uvec4 GetViewport() const { return {x_, y_, width_, height_}; }
    // The seven draws of a pre-render entry, one per cube face and face 0 again.
    void PreRenderNode(const MeshMaterialEntry& entry, double time);

    LevelInterface& level_;
    ObjectId last_program_id_ = 0;
    Logger* logger_;
    glm::mat4 projection_ = glm::mat4(1.0f);
    glm::mat4 view_ = glm::mat4(1.0f);
    glm::mat4 model_ = glm::mat4(1.0f);
    std::uint32_t x_ = 0;
    std::uint32_t y_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    FrameBuffer frame_buffer_;
    RenderBuffer render_buffer_;
    ObjectId display_program_id_ = 0;
    ObjectId display_material_id_ = 0;
    EdgeSmoothing edge_smoothing_;
    bool edge_smoothing_enabled_ = true;
    proto::TextureFrame cube_map_target_;
    bool first_render_ = true;
    std::function<void(UniformInterface&, StaticMeshInterface&, MaterialInterface&)>
        draw_callback_ = [](UniformInterface&, StaticMeshInterface&, MaterialInterface&) {};
};

}  // namespace vessa::opengl
