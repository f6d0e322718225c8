#pragma once

#include <cstdint>

#include <GL/glew.h>

#include "engine/proto/texture.pb.h"

namespace vessa::opengl {

// GL_COLOR_ATTACHMENT0 + index for index 0 to 7 (the eight draw buffers every
// OpenGL 4.5 implementation has); throws "Only [0-7] level allowed." otherwise.
GLenum ConvertToGLColorAttachment(std::int32_t index);
// Cube face 0 to 5 (+X, -X, +Y, -Y, +Z, -Z) of a frame, or -1 for TEXTURE_2D;
// throws "Invalid enum." for anything else.
std::int32_t ConvertToCubeFace(const proto::TextureFrame& texture_frame);
// The frame of cube face 0 to 5; throws "Invalid entry {}." otherwise.
proto::TextureFrame ConvertToTextureFrame(std::int32_t face);

}  // namespace vessa::opengl
