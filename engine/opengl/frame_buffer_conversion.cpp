/*
 * Translates between plain indices, OpenGL attachment names and the protobuf texture frames,
 * throwing on values outside the range instead of passing them on to OpenGL.
 */
#include "engine/opengl/frame_buffer_conversion.h"

#include <stdexcept>

#include <fmt/format.h>

namespace vessa::opengl {

namespace {

constexpr std::int32_t kMaxColorAttachments = 8;
constexpr std::int32_t kCubeFaces = 6;

}  // namespace

GLenum ConvertToGLColorAttachment(std::int32_t index) {
    if (index < 0 || index >= kMaxColorAttachments) {
        throw std::runtime_error("Only [0-7] level allowed.");
    }
    return GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index);
}

std::int32_t ConvertToCubeFace(const proto::TextureFrame& texture_frame) {
    const auto value = texture_frame.value();
    if (value == proto::TextureFrame::TEXTURE_2D) return -1;
    // The range test and the subtraction rely on the six face values being consecutive in the
    // protobuf enum.
    if (value >= proto::TextureFrame::CUBE_MAP_POSITIVE_X &&
        value <= proto::TextureFrame::CUBE_MAP_NEGATIVE_Z) {
        return value - proto::TextureFrame::CUBE_MAP_POSITIVE_X;
    }
    throw std::runtime_error("Invalid enum.");
}

proto::TextureFrame ConvertToTextureFrame(std::int32_t face) {
    if (face < 0 || face >= kCubeFaces) {
        throw std::runtime_error(fmt::format("Invalid entry {}.", face));
    }
    proto::TextureFrame texture_frame;
    // Reverses ConvertToCubeFace: adding the face to the first value undoes its subtraction, so
    // face 3 converts back to 3.
    texture_frame.set_value(
        static_cast<proto::TextureFrame::Enum>(proto::TextureFrame::CUBE_MAP_POSITIVE_X + face));
    return texture_frame;
}

}  // namespace vessa::opengl
