/*
 * Creates, reads back and resizes two-dimensional textures on top of TextureBase, which keeps the
 * size and pixel description that uploads are made from. Whatever changes the size follows one
 * order: bind, SetSize, then UploadImage, since the upload takes its dimensions from the stored
 * size. The typed pixel getters all go through ReadPixels.
 */
#include "engine/opengl/texture.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/opengl/scoped_bind.h"
#include "engine/opengl/scoped_pixel_alignment.h"
#include "engine/opengl/texture_conversion.h"

namespace vessa::opengl {

Texture::Texture(const TextureParameter& parameter) : TextureBase(GL_TEXTURE_2D, parameter) {
    // Held to the end of the constructor: the filter setters' own Bind and UnBind become no-ops,
    // so the texture is still bound for the upload.
    ScopedBind bound(*this, 0);
    SetDefaultFilters();
    UploadImage(GL_TEXTURE_2D, parameter.map_data);
}

// T must be the C++ type that matches gl_type, as OpenGL writes gl_type components straight into
// the vector.
template <typename T>
std::vector<T> Texture::ReadPixels(GLenum gl_type, const std::string& message) const {
    CheckComponentType(gl_type, message);
    std::vector<T> pixels(GetFaceComponentCount());
    Bind();
    {
        // The vector has no room for row padding. With OpenGL's default alignment of 4, a 3 pixel
        // wide RGB byte image would take 12 bytes a row instead of 9 and overrun it.
        const ScopedPixelAlignment tight_rows;
        glGetTexImage(GL_TEXTURE_2D, 0, ConvertToGLFormat(GetPixelStructure()), gl_type,
                      pixels.data());
    }
    UnBind();
    return pixels;
}

std::vector<std::uint8_t> Texture::GetPixelsByte() const {
    return ReadPixels<std::uint8_t>(GL_UNSIGNED_BYTE, "Invalid format should be byte is : ");
}

std::vector<std::uint16_t> Texture::GetPixelsShort() const {
    return ReadPixels<std::uint16_t>(GL_UNSIGNED_SHORT,
                                     "Invalid format should be unsigned short is : ");
}

std::vector<std::uint32_t> Texture::GetPixelsInt() const {
    return ReadPixels<std::uint32_t>(GL_UNSIGNED_INT,
                                     "Invalid format should be unsigned int is : ");
}

std::vector<float> Texture::GetPixelsFloat() const {
    return ReadPixels<float>(GL_FLOAT, "Invalid format should be float is : ");
}

void Texture::Update(std::vector<std::uint8_t>&& pixels, glm::uvec2 size,
                     std::uint8_t /*bytes_per_pixel*/) {
    // OpenGL reads the whole image from the buffer; a short one would be read
    // past its end.
    const std::size_t needed = static_cast<std::size_t>(size.x) * size.y *
                               GetComponentsPerPixel(GetPixelStructure()) *
                               GetBytesPerComponent(GetPixelElementSize());
    // Checked before anything changes, so a refused update leaves size and pixels as they were. A
    // 4x2 RGB texture of SHORT needs 4 * 2 * 3 * 2 = 48 bytes.
    if (pixels.size() < needed) {
        throw std::runtime_error(fmt::format("Update of a {}x{} texture needs {} bytes, got {}.",
                                             size.x, size.y, needed, pixels.size()));
    }
    ScopedBind bound(*this, 0);
    SetSize(size);
    UploadImage(GL_TEXTURE_2D, pixels.data());
}

void Texture::SetShownRegion(glm::vec2 region) {
    // Not a number, zero or less shows the whole texture rather than nothing.
    const auto fraction = [](float value) { return value > 0.0f ? std::min(value, 1.0f) : 1.0f; };
    shown_region_ = {fraction(region.x), fraction(region.y)};
}

void Texture::FollowWindow(glm::uvec2 window_size) {
    const glm::uvec2 size = GetSize();
    // For a 1920x1080 window, divisors (2, 0) give a width of 960 and keep the current height. The
    // lower limit of 1 catches a division that yields 0.
    const auto follow = [](std::uint32_t divisor, std::uint32_t window, std::uint32_t fixed) {
        return divisor == 0 ? fixed : std::max(window / divisor, 1u);
    };
    const glm::uvec2 wanted = {follow(window_divisor_.x, window_size.x, size.x),
                               follow(window_divisor_.y, window_size.y, size.y)};
    // An unchanged size keeps the pixels; a new upload would discard them.
    if (wanted == size) return;
    ScopedBind bound(*this, 0);
    SetSize(wanted);
    UploadImage(GL_TEXTURE_2D, nullptr);
}

glm::vec2 ShownRegionOf(const TextureInterface& texture) {
    // The pointer form of the cast gives null for another kind of texture instead of throwing.
    const auto* two_dimensional = dynamic_cast<const Texture*>(&texture);
    return two_dimensional != nullptr ? two_dimensional->GetShownRegion() : glm::vec2(1.0f);
}

}  // namespace vessa::opengl
