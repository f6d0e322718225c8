/*
 * Runs a full-screen pass that redraws the shown part of a picture, smoothed, into a texture kept
 * between calls. IsStretchedPart tells whether the pass is worthwhile, and Smooth does it through
 * the caller's frame buffer and quad. Both measure the shown part with ShownPixels, so they agree
 * on its size.
 */
#include "engine/opengl/edge_smoothing.h"

#include <stdexcept>

#include <GL/glew.h>
#include <glm/common.hpp>

#include "engine/opengl/create_program.h"
#include "engine/opengl/scoped_bind.h"
#include "engine/texture_parameter.h"

namespace vessa::opengl {

namespace {

// Turns a capability off for the lifetime of the scope, and back on at its end
// if it was on.
class ScopedDisable {
  public:
    // The initialiser reads the old state before the body turns the capability off.
    explicit ScopedDisable(GLenum capability)
        : capability_(capability), was_enabled_(glIsEnabled(capability) == GL_TRUE) {
        glDisable(capability_);
    }
    ~ScopedDisable() {
        if (was_enabled_) glEnable(capability_);
    }
    ScopedDisable(const ScopedDisable&) = delete;
    ScopedDisable& operator=(const ScopedDisable&) = delete;

  private:
    GLenum capability_;
    bool was_enabled_;
};

glm::uvec2 ShownPixels(const TextureInterface& picture) {
    // A 1920 x 1080 texture shown at a quarter per axis gives 480 x 270, and never less than one
    // pixel per axis.
    return glm::max(glm::uvec2(glm::round(glm::vec2(picture.GetSize()) * ShownRegionOf(picture))),
                    glm::uvec2(1));
}

}  // namespace

EdgeSmoothing::EdgeSmoothing()
    : program_(CreateProgramFromFiles("EdgeSmoothingProgram", "asset/shader/opengl/display.vert",
                                      "asset/shader/opengl/edge_smoothing.frag")) {
    if (!program_) {
        throw std::runtime_error("No edge smoothing program!");
    }
}

bool EdgeSmoothing::IsStretchedPart(const TextureInterface& picture, glm::uvec2 screen_size) {
    const glm::vec2 region = ShownRegionOf(picture);
    if (region.x >= 1.0f && region.y >= 1.0f) return false;
    const glm::uvec2 shown = ShownPixels(picture);
    // One axis with fewer pixels than the screen is enough.
    return shown.x < screen_size.x || shown.y < screen_size.y;
}

const Texture& EdgeSmoothing::Smooth(const Texture& picture, FrameBuffer& frame_buffer,
                                     const std::function<void()>& draw_quad) {
    // Just the shown pixels, made anew only when their number changes (a
    // resolution step at most once a second while frames are fast).
    const glm::uvec2 shown = ShownPixels(picture);
    // The format is compared too, so that a picture of another pixel type is not squeezed into the
    // old texture.
    if (!smoothed_ || smoothed_->GetSize() != shown ||
        smoothed_->GetPixelElementSize().value() != picture.GetPixelElementSize().value() ||
        smoothed_->GetPixelStructure().value() != picture.GetPixelStructure().value()) {
        TextureParameter parameter;
        parameter.pixel_element_size = picture.GetPixelElementSize();
        parameter.pixel_structure = picture.GetPixelStructure();
        parameter.size = shown;
        smoothed_ = std::make_unique<Texture>(parameter);
    }

    const ScopedDisable no_depth_test(GL_DEPTH_TEST);
    // Blending would mix the result with what the reused texture held from an earlier frame.
    const ScopedDisable no_blending(GL_BLEND);
    // Holds the binding through the calls below, which would otherwise each unbind the frame
    // buffer before the quad is drawn.
    ScopedBind bound_frame_buffer(frame_buffer);
    frame_buffer.AttachTexture(smoothed_->GetId(), GL_COLOR_ATTACHMENT0, -1, 0);
    frame_buffer.DrawBuffers(1);
    glViewport(0, 0, static_cast<GLsizei>(shown.x), static_cast<GLsizei>(shown.y));

    program_->Use();
    picture.Bind(0);
    // Must name the slot the picture was bound to above.
    program_->Uniform("Picture", 0);
    program_->Uniform("shown_size", glm::vec2(shown));
    draw_quad();
    picture.UnBind();
    glBindVertexArray(0);
    program_->UnUse();
    // The reference lasts until a later call remakes the texture or this object is destroyed.
    return *smoothed_;
}

}  // namespace vessa::opengl
