#pragma once

#include <cstdint>

#include <GL/glew.h>

#include "engine/proto/pixel.pb.h"
#include "engine/proto/texture.pb.h"

namespace vessa::opengl {

// Translations of the level format's pixel and filter descriptions into OpenGL
// constants. Every unknown value throws std::runtime_error naming the value, so
// that a bad level file is reported instead of reaching the driver.

// Component type of the pixel data; HALF textures are uploaded and read as floats.
GLenum ConvertToGLType(const proto::PixelElementSize& pixel_element_size);
// Size in bytes of one component as uploaded (the size of ConvertToGLType's type).
std::uint32_t GetBytesPerComponent(const proto::PixelElementSize& pixel_element_size);
// Pixel format of the pixel data (GL_RED to GL_BGRA).
GLenum ConvertToGLFormat(const proto::PixelStructure& pixel_structure);
std::uint32_t GetComponentsPerPixel(const proto::PixelStructure& pixel_structure);
// Storage format of a texture; BGR layouts exist for bytes only.
GLint ConvertToGLInternalFormat(const proto::PixelElementSize& pixel_element_size,
                                const proto::PixelStructure& pixel_structure);

// Filter or wrap mode of a two-dimensional texture.
GLint ConvertToGLFilter(const proto::TextureFilter& texture_filter);
// Same as ConvertToGLFilter without CLAMP_TO_BORDER, which cube maps refuse.
GLint ConvertToGLCubeMapFilter(const proto::TextureFilter& texture_filter);
// A filter or wrap mode read back from OpenGL.
proto::TextureFilter ConvertFromGLFilter(GLint gl_filter);

}  // namespace vessa::opengl
