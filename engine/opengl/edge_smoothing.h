#pragma once

#include <functional>
#include <memory>

#include <glm/vec2.hpp>

#include "engine/opengl/frame_buffer.h"
#include "engine/opengl/texture.h"
#include "engine/program_interface.h"

namespace vessa::opengl {

// Smooths the stepped edges of a picture drawn at a lower resolution than the
// screen, at the picture's own size, into a texture of its own that the
// display then stretches in place of the picture (the program
// "asset/shader/opengl/edge_smoothing.frag" with the display's vertex shader).
// Stretched bilinearly, a quarter-size picture's slanted edges are staircases
// of four-pixel steps; smoothed first, they read as lines, for the cost of a
// pass over the small picture rather than more samples per screen pixel.
class EdgeSmoothing {
  public:
    EdgeSmoothing();
    EdgeSmoothing(const EdgeSmoothing&) = delete;
    EdgeSmoothing& operator=(const EdgeSmoothing&) = delete;

    // Whether picture is drawn at a lower resolution than its texture (its
    // shown region is less than the whole, as when frames are slow) and
    // stretched over more pixels than it has. A texture shown whole has the
    // size its level chose for it and is stretched as it is.
    static bool IsStretchedPart(const TextureInterface& picture, glm::uvec2 screen_size);

    // Draws the smoothed shown region of picture through frame_buffer (its
    // colour attachment 0), draw_quad drawing the full-screen quad with the
    // program in use. The result holds just that region, whole, at its size in
    // pixels; depth test and blending are off for the pass and as they were
    // afterwards. The viewport is left to the caller.
    const Texture& Smooth(const Texture& picture, FrameBuffer& frame_buffer,
                          const std::function<void()>& draw_quad);

  private:
    std::unique_ptr<ProgramInterface> program_;
    std::unique_ptr<Texture> smoothed_;
};

}  // namespace vessa::opengl
