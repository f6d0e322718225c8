#pragma once

#include <GL/glew.h>

namespace vessa::opengl {

// Sets the pack and unpack row alignment to 1 for the lifetime of the scope and
// restores the previous values. Texture pixels are tightly packed rows; with
// OpenGL's default alignment of 4, rows of RGB bytes (or of an odd width) would
// be read and written padded, past the end of the caller's buffer.
class ScopedPixelAlignment {
  public:
    ScopedPixelAlignment();
    ~ScopedPixelAlignment();
    ScopedPixelAlignment(const ScopedPixelAlignment&) = delete;
    ScopedPixelAlignment& operator=(const ScopedPixelAlignment&) = delete;

  private:
    GLint pack_alignment_ = 4;
    GLint unpack_alignment_ = 4;
};

}  // namespace vessa::opengl
