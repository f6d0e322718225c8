/*
 * Creates a cube map in OpenGL and copies its pixels back to memory. The constructor binds the
 * texture, sets filters and wrapping, then uploads one image per face. The typed getters share one
 * template, which checks the component type, sizes a buffer for six faces and lets OpenGL fill it.
 */
#include "engine/opengl/texture_cube_map.h"

#include <cstddef>
#include <stdexcept>

#include "engine/opengl/scoped_bind.h"
#include "engine/opengl/scoped_pixel_alignment.h"
#include "engine/opengl/texture_conversion.h"

namespace vessa::opengl {

namespace {

constexpr std::size_t kFaceCount = 6;

}  // namespace

TextureCubeMap::TextureCubeMap(const TextureParameter& parameter)
    : TextureBase(GL_TEXTURE_CUBE_MAP, parameter) {
    ScopedBind bound(*this, 0);
    SetDefaultFilters();
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    // The face targets are consecutive OpenGL constants starting at +X, so index 3 addresses -Y.
    // The images in array_data must follow that order.
    for (std::size_t face = 0; face < kFaceCount; ++face) {
        UploadImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face),
                    parameter.array_data[face]);
    }
}

template <typename T>
std::vector<T> TextureCubeMap::ReadPixels(GLenum gl_type, const std::string& message) const {
    CheckComponentType(gl_type, message);
    std::vector<T> pixels(GetFaceComponentCount() * kFaceCount);
    // The vector has no room for row padding. With OpenGL's default pack alignment of 4, a
    // one-pixel RGB byte row would take 4 bytes instead of 3.
    const ScopedPixelAlignment tight_rows;
    // Takes the texture id, so no binding is needed, and returns the six faces in one call; the
    // buffer size is given in bytes.
    glGetTextureImage(GetId(), 0, ConvertToGLFormat(GetPixelStructure()), gl_type,
                      static_cast<GLsizei>(pixels.size() * sizeof(T)), pixels.data());
    return pixels;
}

std::vector<std::uint8_t> TextureCubeMap::GetPixelsByte() const {
    return ReadPixels<std::uint8_t>(GL_UNSIGNED_BYTE,
                                    "Invalid format should be unsigned byte is : ");
}

std::vector<std::uint16_t> TextureCubeMap::GetPixelsShort() const {
    return ReadPixels<std::uint16_t>(GL_UNSIGNED_SHORT,
                                     "Invalid format should be unsigned short is : ");
}

std::vector<std::uint32_t> TextureCubeMap::GetPixelsInt() const {
    return ReadPixels<std::uint32_t>(GL_UNSIGNED_INT,
                                     "Invalid format should be unsigned int is : ");
}

std::vector<float> TextureCubeMap::GetPixelsFloat() const {
    return ReadPixels<float>(GL_FLOAT, "Invalid format should be float is : ");
}

void TextureCubeMap::Update(std::vector<std::uint8_t>&& /*pixels*/, glm::uvec2 /*size*/,
                            std::uint8_t /*bytes_per_pixel*/) {
    throw std::runtime_error("Not implemented yet!");
}

}  // namespace vessa::opengl
