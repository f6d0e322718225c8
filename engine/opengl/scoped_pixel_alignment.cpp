/*
 * Reads both row alignments before overwriting them, so scopes can nest: an inner one saves 1 and
 * puts 1 back, the outer one restores the caller's values.
 */
#include "engine/opengl/scoped_pixel_alignment.h"

namespace vessa::opengl {

ScopedPixelAlignment::ScopedPixelAlignment() {
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment_);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

ScopedPixelAlignment::~ScopedPixelAlignment() {
    glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment_);
}

}  // namespace vessa::opengl
