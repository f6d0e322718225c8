#include "engine/opengl/renderer.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <GL/glew.h>
#include <fmt/format.h>

#include "engine/bind_interface.h"
#include "engine/node_static_mesh.h"
#include "engine/opengl/create_program.h"
#include "engine/opengl/cube_capture.h"
#include "engine/opengl/frame_buffer_conversion.h"
#include "engine/opengl/material.h"
#include "engine/opengl/scoped_bind.h"
#include "engine/opengl/texture.h"
#include "engine/uniform_wrapper.h"

namespace vessa::opengl {

namespace {

constexpr std::size_t kIndexBytes = sizeof(std::uint32_t);

GLenum ConvertToGLPrimitive(proto::SceneStaticMesh::RenderPrimitiveEnum primitive) {
    switch (primitive) {
        case proto::SceneStaticMesh::TRIANGLE:
            return GL_TRIANGLES;
        case proto::SceneStaticMesh::POINT:
            return GL_POINTS;
        case proto::SceneStaticMesh::LINE:
            return GL_LINES;
        default:
            break;
    }
    // The level file writes a value without a name as its number.
    std::string name = proto::SceneStaticMesh::RenderPrimitiveEnum_Name(primitive);
    if (name.empty()) name = std::to_string(static_cast<int>(primitive));
    throw std::runtime_error(fmt::format("Couldn't draw primitive {}", name));
}

// Draws the indexed mesh with the vertex array and index buffer bound, as the
// mesh's own primitive or as the given one; a mesh without indices draws nothing.
void DrawElements(const LevelInterface& level, StaticMeshInterface& static_mesh,
                  std::optional<GLenum> primitive = std::nullopt) {
    dynamic_cast<BindInterface&>(static_mesh).Bind();
    auto& index_buffer =
        dynamic_cast<BindInterface&>(level.GetBufferFromId(static_mesh.GetIndexBufferId()));
    if (static_mesh.GetIndexSize() == 0) return;
    index_buffer.Bind();
    const GLenum mode =
        primitive ? *primitive : ConvertToGLPrimitive(static_mesh.GetRenderPrimitive());
    glDrawElements(mode, static_cast<GLsizei>(static_mesh.GetIndexSize() / kIndexBytes),
                   GL_UNSIGNED_INT, nullptr);
    index_buffer.UnBind();
}

// What a draw leaves behind: the program in use, the vertex array, the input
// textures on their units and the material's occupied units. Released once the
// draw is done, or when it fails half-way, so that a failed draw does not leave
// the material's units taken for every later frame.
class DrawState {
  public:
    DrawState(ProgramInterface& program, MaterialInterface& material, Logger& logger)
        : program_(program), material_(material), logger_(logger) {}
    ~DrawState() {
        try {
            Release();
        } catch (const std::exception& e) {
            logger_.GetLogger()->warn("Couldn't release the draw state: {}", e.what());
        }
    }
    DrawState(const DrawState&) = delete;
    DrawState& operator=(const DrawState&) = delete;

    void AddBoundTexture(const BindInterface& texture, int unit) {
        bound_textures_.emplace_back(&texture, unit);
    }

    void Release() {
        if (released_) return;
        released_ = true;
        program_.UnUse();
        glBindVertexArray(0);
        for (const auto& [texture, unit] : bound_textures_) {
            // UnBind acts on the active unit.
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            texture->UnBind();
        }
        glActiveTexture(GL_TEXTURE0);
        material_.DisableAll();
    }

  private:
    ProgramInterface& program_;
    MaterialInterface& material_;
    Logger& logger_;
    std::vector<std::pair<const BindInterface*, int>> bound_textures_;
    bool released_ = false;
};

// Binds every texture of the material to the unit the material gives it and
// points the program's sampler at that unit. An id that is not a texture of the
// level stands for the texture registered right after it.
void BindInputTextures(const LevelInterface& level, ProgramInterface& program,
                       MaterialInterface& material, DrawState& draw_state,
                       bool require_texture_2d) {
    for (const ObjectId id : material.GetIds()) {
        const ObjectId texture_id =
            level.GetKindFromId(id) == LevelObjectEnum::TEXTURE ? id : id + 1;
        TextureInterface& texture = level.GetTextureFromId(texture_id);
        if (require_texture_2d) {
            // Raises std::bad_cast for a cube map.
            static_cast<void>(dynamic_cast<Texture&>(texture));
        }
        const auto& bindable = dynamic_cast<const BindInterface&>(texture);
        const auto [sampler_name, unit] = material.EnableTextureId(id);
        bindable.Bind(static_cast<std::uint32_t>(unit));
        draw_state.AddBoundTexture(bindable, unit);
        program.Uniform(sampler_name, unit);
    }
}

}  // namespace

Renderer::Renderer(LevelInterface& level, glm::uvec4 viewport)
    : level_(level),
      logger_(&Logger::GetInstance()),
      x_(viewport.x),
      y_(viewport.y),
      width_(viewport.z),
      height_(viewport.w) {
    render_buffer_.CreateStorage({width_ - x_, height_ - y_});
    frame_buffer_.AttachRender(render_buffer_);
    // New depth storage holds no defined values (often 0, the nearest depth),
    // and depth is otherwise cleared only after each mesh: without this the
    // first mesh of a renderer would fail the depth test.
    {
        ScopedBind bound_frame_buffer(frame_buffer_);
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    auto program = CreateProgramFromFile("display");
    if (!program) {
        throw std::runtime_error("No program!");
    }
    auto material = std::make_unique<Material>();

    program->SetName("DisplayProgram");
    display_program_id_ = level_.AddProgram(std::move(program));
    if (display_program_id_ == 0) {
        throw std::runtime_error("No display program id.");
    }
    material->SetName("DisplayMaterial");
    display_material_id_ = level_.AddMaterial(std::move(material));
    if (display_material_id_ == 0) {
        throw std::runtime_error("No display material id.");
    }

    const ObjectId default_texture_id = level_.GetDefaultTextureId();
    if (default_texture_id == 0) {
        throw std::runtime_error("No output texture id.");
    }
    level_.GetTextureFromId(default_texture_id);

    MaterialInterface& display_material = level_.GetMaterialFromId(display_material_id_);
    display_material.SetProgramId(display_program_id_);
    if (!display_material.AddTextureId(default_texture_id, "Display")) {
        throw std::runtime_error("Couldn't add texture to material.");
    }
}

void Renderer::SetViewport(glm::uvec4 viewport) {
    x_ = viewport.x;
    y_ = viewport.y;
    width_ = viewport.z;
    height_ = viewport.w;
}

void Renderer::SetDepthTest(bool enable) {
    if (enable) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void Renderer::RenderAllMeshes(const glm::mat4& projection, const glm::mat4& view, double time) {
    const bool first_render = first_render_;
    first_render_ = false;
    for (const MeshMaterialEntry& entry : level_.GetMeshMaterialList()) {
        switch (entry.render_time) {
            case proto::SceneStaticMesh::PER_FRAME:
                RenderNode(entry.node_id, entry.material_id, projection, view, time);
                break;
            case proto::SceneStaticMesh::PRE_RENDER:
                if (first_render) PreRenderNode(entry, time);
                break;
            default:
                break;
        }
    }
}

void Renderer::PreRenderNode(const MeshMaterialEntry& entry, double time) {
    // The entry's viewport is its own; the one of the frame comes back
    // afterwards, also when a draw fails.
    struct RestoreViewport {
        Renderer& renderer;
        glm::uvec4 viewport;
        ~RestoreViewport() { renderer.SetViewport(viewport); }
    } restore_viewport{*this, GetViewport()};

    const std::vector<ObjectId> texture_ids = level_.GetMaterialFromId(entry.material_id).GetIds();
    if (texture_ids.empty()) {
        throw std::runtime_error("A pre-rendered material needs a texture.");
    }
    const glm::uvec2 size = level_.GetTextureFromId(texture_ids.front()).GetSize();
    SetViewport({0, 0, size.x / 2, size.y / 2});
    const auto& views = GetCaptureViews();
    for (std::int32_t face = 0; face < static_cast<std::int32_t>(views.size()); ++face) {
        SetCubeMapTarget(ConvertToTextureFrame(face));
        RenderNode(entry.node_id, entry.material_id, GetCaptureProjection(),
                   views[static_cast<std::size_t>(face)], time);
    }
    // Face 0 once more, now that the other faces hold their picture.
    SetCubeMapTarget(ConvertToTextureFrame(0));
    RenderNode(entry.node_id, entry.material_id, GetCaptureProjection(), views[0], time);
}

void Renderer::RenderNode(ObjectId node_id, ObjectId material_id, const glm::mat4& projection,
                          const glm::mat4& view, double time) {
    if (node_id == 0) return;
    const auto& node = dynamic_cast<const NodeStaticMesh&>(level_.GetSceneNodeFromId(node_id));
    const ObjectId mesh_id = node.GetLocalMesh();
    if (mesh_id == 0) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    if (material_id == 0) {
        throw std::runtime_error("No material?");
    }
    RenderMesh(level_.GetStaticMeshFromId(mesh_id), level_.GetMaterialFromId(material_id),
               projection, view, node.GetLocalModel(time), time);
}

void Renderer::RenderMesh(StaticMeshInterface& static_mesh, MaterialInterface& material,
                          const glm::mat4& projection, const glm::mat4& view,
                          const glm::mat4& model, double time) {
    const ObjectId program_id = material.GetProgramId(level_);
    ProgramInterface& program = level_.GetProgramFromId(program_id);
    last_program_id_ = program_id;

    UniformWrapper uniform(projection, view, model, time);
    draw_callback_(uniform, static_mesh, material);
    DrawState draw_state(program, material, *logger_);
    program.Use(uniform);
    glViewport(static_cast<GLint>(x_), static_cast<GLint>(y_), static_cast<GLsizei>(width_),
               static_cast<GLsizei>(height_));

    ScopedBind bound_frame_buffer(frame_buffer_);
    const std::vector<ObjectId> output_ids = program.GetOutputTextureIds();
    for (std::size_t i = 0; i < output_ids.size(); ++i) {
        TextureInterface& texture = level_.GetTextureFromId(output_ids[i]);
        const int face = texture.IsCubeMap() ? ConvertToCubeFace(cube_map_target_) : -1;
        frame_buffer_.AttachTexture(dynamic_cast<const BindInterface&>(texture).GetId(),
                                    ConvertToGLColorAttachment(static_cast<std::int32_t>(i)), face,
                                    0);
    }
    frame_buffer_.DrawBuffers(static_cast<std::uint32_t>(output_ids.size()));

    BindInputTextures(level_, program, material, draw_state, false);
    DrawElements(level_, static_mesh);

    draw_state.Release();
    // Depth only ever orders the triangles of one mesh.
    if (static_mesh.IsClearDepthBuffer()) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

void Renderer::Display(double /*time*/) {
    const ObjectId quad_id = level_.GetQuadMeshId();
    if (quad_id == 0) {
        throw std::runtime_error("No quad id.");
    }
    StaticMeshInterface& quad = level_.GetStaticMeshFromId(quad_id);
    ProgramInterface& program = level_.GetProgramFromId(display_program_id_);
    MaterialInterface& material = level_.GetMaterialFromId(display_material_id_);
    const TextureInterface& picture = level_.GetTextureFromId(level_.GetDefaultTextureId());

    // The smoothed copy, when the picture is a stretched part of its texture.
    const Texture* smoothed = nullptr;
    const auto* two_dimensional = dynamic_cast<const Texture*>(&picture);
    if (edge_smoothing_enabled_ && two_dimensional != nullptr &&
        EdgeSmoothing::IsStretchedPart(picture, {width_, height_})) {
        smoothed = &edge_smoothing_.Smooth(*two_dimensional, frame_buffer_,
                                           [&] { DrawElements(level_, quad, GL_TRIANGLES); });
    }

    DrawState draw_state(program, material, *logger_);
    program.Use(UniformWrapper());
    if (program.HasUniform("display_region")) {
        program.Uniform("display_region",
                        smoothed != nullptr ? ShownRegionOf(*smoothed) : ShownRegionOf(picture));
    }
    if (smoothed != nullptr) {
        // In place of the picture, on the unit the material gives it.
        const auto [sampler_name, unit] = material.EnableTextureId(level_.GetDefaultTextureId());
        smoothed->Bind(static_cast<std::uint32_t>(unit));
        draw_state.AddBoundTexture(*smoothed, unit);
        program.Uniform(sampler_name, unit);
    } else {
        BindInputTextures(level_, program, material, draw_state, true);
    }
    // The screen shows the whole output texture, whatever viewport the last
    // pass of the frame (one stereo eye, one cube face) drew with.
    glViewport(static_cast<GLint>(x_), static_cast<GLint>(y_), static_cast<GLsizei>(width_),
               static_cast<GLsizei>(height_));
    DrawElements(level_, quad, GL_TRIANGLES);
    draw_state.Release();
}

}  // namespace vessa::opengl
