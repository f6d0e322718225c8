#include "client/play/world_view.h"

#include <algorithm>
#include <vector>

#include <glm/common.hpp>

#include "engine/logger.h"
#include "engine/opengl/texture.h"
#include "engine/texture_interface.h"

namespace velorin {

namespace {

// Radius above which an element is a ground sphere, drawn from any direction.
constexpr float kGroundRadius = 50.0f;
constexpr float kCharacterKind = 2.0f;

bool MustBeDrawn(const Spheres& spheres, std::size_t i) {
    return spheres.colors[i].w == kCharacterKind || spheres.positions[i].w > kGroundRadius;
}

// The capacity's worth of spheres, in their order: characters and ground
// spheres first, then the other elements as they come.
Spheres FitToCapacity(const Spheres& spheres, std::size_t capacity) {
    const std::size_t count = spheres.positions.size();
    std::vector<bool> kept(count, false);
    std::size_t kept_count = 0;
    for (const bool must : {true, false}) {
        for (std::size_t i = 0; i < count && kept_count < capacity; ++i) {
            if (!kept[i] && (!must || MustBeDrawn(spheres, i))) {
                kept[i] = true;
                ++kept_count;
            }
        }
    }
    Spheres fitted;
    fitted.positions.reserve(capacity);
    fitted.colors.reserve(capacity);
    for (std::size_t i = 0; i < count; ++i) {
        if (!kept[i]) continue;
        fitted.positions.push_back(spheres.positions[i]);
        fitted.colors.push_back(spheres.colors[i]);
    }
    return fitted;
}

void SetSpheres(vessa::ProgramInterface& program, const Spheres& spheres) {
    program.Uniform("sphere_size", static_cast<int>(spheres.positions.size()));
    // With no sphere the arrays are not read; an empty upload would only log a
    // warning at every frame.
    if (spheres.positions.empty()) return;
    program.Uniform("sphere_pos", spheres.positions);
    program.Uniform("sphere_col", spheres.colors);
}

}  // namespace

void SphereUniforms::Set(vessa::ProgramInterface& program, const Spheres& spheres,
                         vessa::Logger& logger) {
    const std::size_t count = spheres.positions.size();
    if (count <= capacity_) {
        SetSpheres(program, spheres);
        return;
    }
    if (!overflow_logged_) {
        logger.GetLogger()->warn(
            "{} spheres are visible but the world view draws at most {}; the other food is "
            "left out.",
            count, capacity_);
        overflow_logged_ = true;
    }
    SetSpheres(program, FitToCapacity(spheres, capacity_));
}

void SetSphereUniforms(vessa::ProgramInterface& program, const Spheres& spheres) {
    static SphereUniforms shared;
    shared.Set(program, spheres, vessa::Logger::GetInstance());
}

void SetCameraUniforms(vessa::ProgramInterface& program, const CameraView& camera) {
    program.Uniform("camera_pos", camera.position);
    program.Uniform("camera_up", camera.up);
    program.Uniform("camera_target", camera.target);
}

void SetRenderScaleUniform(vessa::ProgramInterface& program, vessa::LevelInterface& level,
                           glm::uvec2 window_size) {
    SetWorldResolution(program, level, window_size, 1.0);
}

glm::uvec2 SetWorldResolution(vessa::ProgramInterface& program, vessa::LevelInterface& level,
                              glm::uvec2 window_size, double scale) {
    const auto outputs = program.GetOutputTextureIds();
    if (outputs.empty() || window_size.x == 0 || window_size.y == 0) return {0, 0};
    vessa::TextureInterface& texture = level.GetTextureFromId(outputs.front());
    const glm::uvec2 ceiling = texture.GetSize();
    // A shader that cannot draw into part of its texture fills it; a scale
    // that is no fraction draws the whole.
    if (!program.HasUniform("render_scale") || !(scale > 0.0)) scale = 1.0;
    scale = std::min(scale, 1.0);
    // Whole pixels, so that the shown region ends where the drawing does.
    const glm::uvec2 drawn =
        glm::max(glm::uvec2(glm::round(glm::dvec2(ceiling) * scale)), glm::uvec2(1, 1));
    if (auto* two_dimensional = dynamic_cast<vessa::opengl::Texture*>(&texture)) {
        two_dimensional->SetShownRegion(glm::vec2(drawn) / glm::vec2(ceiling));
    }
    if (program.HasUniform("render_scale")) {
        program.Uniform("render_scale", glm::vec2(drawn) / glm::vec2(window_size));
    }
    return drawn;
}

}  // namespace velorin
