#pragma once

#include <cstddef>

#include <glm/vec2.hpp>

#include "client/play/follow_camera.h"
#include "client/play/spheres.h"
#include "engine/level_interface.h"
#include "engine/program_interface.h"

namespace vessa {
class Logger;
}

namespace velorin {

// The level program that draws the world (asset/json/velorin_client.json).
inline constexpr char kWorldViewProgramName[] = "RayMarchingProgram";

// How many spheres the world shader's arrays hold: SPHERE_CAPACITY in
// asset/shader/opengl/velorin_world.frag says the same.
inline constexpr std::size_t kSphereCapacity = 1024;

// Writes the visible spheres into the world program: "sphere_size" (int),
// "sphere_pos" and "sphere_col" (vec4 arrays). More spheres than the shader
// holds are cut down to its capacity, characters and ground spheres first, then
// the elements in world order; the first time that happens it is logged, never
// again by the same writer, since a crowded view stays crowded for many frames.
class SphereUniforms {
  public:
    explicit SphereUniforms(std::size_t capacity = kSphereCapacity) : capacity_(capacity) {}
    // The program is in use.
    void Set(vessa::ProgramInterface& program, const Spheres& spheres, vessa::Logger& logger);

  private:
    std::size_t capacity_;
    bool overflow_logged_ = false;
};

// Set with the writer shared by every play state of the process (so the
// overflow is logged once per run) and the engine's logger.
void SetSphereUniforms(vessa::ProgramInterface& program, const Spheres& spheres);

// "camera_pos", "camera_up" and "camera_target". The program is in use.
void SetCameraUniforms(vessa::ProgramInterface& program, const CameraView& camera);

// The world is drawn into the program's first output texture, whose size in
// the level file may be a fraction of the window (the render scale). The
// renderer's viewport is the whole window, so the shader is told which part of
// it the texture covers: "render_scale", texture size over window size, set
// only when the shader has it. SetWorldResolution at the full scale. The
// program is in use.
void SetRenderScaleUniform(vessa::ProgramInterface& program, vessa::LevelInterface& level,
                           glm::uvec2 window_size);

// The world drawn at scale, a fraction (0, 1] of each axis of the program's
// first output texture (whose level size is the most the world is drawn at):
// the shader draws into the texture's lower-left part of that many pixels
// ("render_scale" becomes that part's size over the window's), and the
// texture's shown region becomes that part, so that the screen shows it
// stretched over the window. A shader without "render_scale" always fills its
// texture. Returns the pixels drawn (0 by 0 without an output texture or a
// window). The program is in use.
glm::uvec2 SetWorldResolution(vessa::ProgramInterface& program, vessa::LevelInterface& level,
                              glm::uvec2 window_size, double scale);

}  // namespace velorin
