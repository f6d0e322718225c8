#pragma once

#include <functional>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/material_interface.h"
#include "engine/object_id.h"
#include "engine/proto/texture.pb.h"
#include "engine/static_mesh_interface.h"
#include "engine/uniform_interface.h"

namespace vessa {

// Executes a level: draws its mesh/material list into the programs' output
// textures and shows the default texture on screen. The drawing operations take
// their matrices as arguments; the stored matrices are not read by them.
struct RendererInterface {
    virtual ~RendererInterface() = default;
    virtual void SetProjection(const glm::mat4& projection) = 0;
    virtual void SetView(const glm::mat4& view) = 0;
    virtual void SetModel(const glm::mat4& model) = 0;
    // The cube face that cube-map outputs are drawn into.
    virtual void SetCubeMapTarget(proto::TextureFrame texture_frame) = 0;
    // x, y, width, height for the following draws.
    virtual void SetViewport(glm::uvec4 viewport) = 0;
    virtual void RenderMesh(StaticMeshInterface& static_mesh, MaterialInterface& material,
                            const glm::mat4& projection, const glm::mat4& view,
                            const glm::mat4& model, double time) = 0;
    virtual void RenderNode(ObjectId node_id, ObjectId material_id, const glm::mat4& projection,
                            const glm::mat4& view, double time) = 0;
    virtual void RenderAllMeshes(const glm::mat4& projection, const glm::mat4& view,
                                 double time) = 0;
    virtual void Display(double time) = 0;
    virtual void SetDepthTest(bool enable) = 0;
    // Called before each mesh is drawn, before its program is used.
    virtual void SetDrawCallback(
        std::function<void(UniformInterface&, StaticMeshInterface&, MaterialInterface&)>
            callback) = 0;
};

}  // namespace vessa
