/*
 * Chooses how a described texture is made. CreateTextureFromProto refuses invalid pixel formats,
 * then tries in order a single image file, six face files and a plain size. The file routes hand
 * over to the loaders, while CreateSizedTexture resolves sizes relative to the window, checks any
 * inline pixels against the result and applies the filters and wrap modes given.
 */
#include "engine/texture_builder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "engine/equirectangular.h"
#include "engine/file.h"
#include "engine/opengl/texture.h"
#include "engine/opengl/texture_conversion.h"
#include "engine/opengl/texture_cube_map.h"
#include "engine/texture_file.h"

namespace vessa::proto {

namespace {

// A negative component -n is the window's component divided by n. Computed in
// 64 bits so that the most negative int32 has a divisor too.
std::uint32_t ResolveSize(std::int32_t value, std::uint32_t window_value) {
    // Zero is returned as it is, so the division below never has a zero divisor. It rounds down:
    // -2 in a window 1921 wide gives 960, and a divisor larger than the window's component gives
    // 0.
    if (value >= 0) return static_cast<std::uint32_t>(value);
    const auto divisor = static_cast<std::uint32_t>(-static_cast<std::int64_t>(value));
    return window_value / divisor;
}

// The divisor of a size relative to the window, 0 for a fixed size.
std::uint32_t WindowDivisor(std::int32_t value) {
    return value >= 0 ? 0u : static_cast<std::uint32_t>(-static_cast<std::int64_t>(value));
}

// OpenGL reads a whole image from the pixel data: shorter data would be read
// past its end.
void CheckPixelsCover(const Texture& texture, glm::uvec2 size) {
    // Widening the first factor makes the whole product 64-bit; in 32 bits, 65536 x 65536 would
    // wrap to 0 and pass the check. A 2x2 image of three one-byte components needs 12 bytes, and
    // surplus data is accepted.
    const std::uint64_t needed = static_cast<std::uint64_t>(size.x) * size.y *
                                 opengl::GetComponentsPerPixel(texture.pixel_structure()) *
                                 opengl::GetBytesPerComponent(texture.pixel_element_size());
    if (texture.pixels().size() < needed) {
        throw std::runtime_error(
            fmt::format("Texture {} of {}x{} needs {} bytes of pixels, got {}.", texture.name(),
                        size.x, size.y, needed, texture.pixels().size()));
    }
}

std::unique_ptr<TextureInterface> CreateSizedTexture(const Texture& texture,
                                                     glm::uvec2 window_size) {
    const glm::uvec2 size = {ResolveSize(texture.size().x(), window_size.x),
                             ResolveSize(texture.size().y(), window_size.y)};
    // A pixel field that is present but empty counts as no pixels, so the texture is created
    // without data.
    const bool has_pixels = texture.has_pixels() && !texture.pixels().empty();
    TextureParameter parameter;
    parameter.pixel_element_size = texture.pixel_element_size();
    parameter.pixel_structure = texture.pixel_structure();
    parameter.size = size;
    std::unique_ptr<TextureInterface> result;
    if (texture.cubemap()) {
        if (has_pixels) {
            throw std::runtime_error("Not implemented!");
        }
        parameter.map_type = TextureTypeEnum::TEXTURE_CUBE;
        result = std::make_unique<opengl::TextureCubeMap>(parameter);
    } else {
        if (has_pixels) {
            CheckPixelsCover(texture, size);
            // This points into the message and copies nothing, so the message must stay unchanged
            // until the constructor below has read it.
            parameter.map_data = texture.pixels().data();
        }
        parameter.map_type = TextureTypeEnum::TEXTURE_2D;
        // Held by its concrete type because TextureInterface doesn't declare SetWindowDivisor. A
        // size of (-2, 512) records the divisors (2, 0).
        auto two_dimensional = std::make_unique<opengl::Texture>(parameter);
        two_dimensional->SetWindowDivisor(
            {WindowDivisor(texture.size().x()), WindowDivisor(texture.size().y())});
        result = std::move(two_dimensional);
    }
    // INVALID means the description gives no value; the texture then keeps the setting it was
    // constructed with. The three checks below work the same way.
    if (texture.min_filter().value() != TextureFilter::INVALID) {
        result->SetMinFilter(texture.min_filter());
    }
    if (texture.mag_filter().value() != TextureFilter::INVALID) {
        result->SetMagFilter(texture.mag_filter());
    }
    if (texture.wrap_s().value() != TextureFilter::INVALID) {
        result->SetWrapS(texture.wrap_s());
    }
    if (texture.wrap_t().value() != TextureFilter::INVALID) {
        result->SetWrapT(texture.wrap_t());
    }
    return result;
}

}  // namespace

std::unique_ptr<TextureInterface> CreateTextureFromProto(const Texture& texture,
                                                         glm::uvec2 window_size) {
    // Checked before any route is chosen, since all of them use both formats.
    if (texture.pixel_element_size().value() == PixelElementSize::INVALID) {
        throw std::runtime_error("Invalid pixel element size.");
    }
    if (texture.pixel_structure().value() == PixelStructure::INVALID) {
        throw std::runtime_error("Invalid pixel structure.");
    }
    if (texture.has_file_name()) {
        const std::filesystem::path path = file::FindFile(texture.file_name());
        // One file for a cube map is a panorama to convert, and this is the route that can return
        // null.
        if (texture.cubemap()) {
            return file::LoadCubeMapTextureFromFile(path, texture.pixel_element_size(),
                                                    texture.pixel_structure());
        }
        return file::LoadTextureFromFile(path, texture.pixel_element_size(),
                                         texture.pixel_structure());
    }
    if (texture.has_file_names() && texture.cubemap()) {
        const CubeMapFiles& names = texture.file_names();
        // The order matters: the loader takes the position in this array as the face index.
        const std::array<std::filesystem::path, 6> paths = {
            file::FindFile(names.positive_x()), file::FindFile(names.negative_x()),
            file::FindFile(names.positive_y()), file::FindFile(names.negative_y()),
            file::FindFile(names.positive_z()), file::FindFile(names.negative_z()),
        };
        return file::LoadCubeMapTextureFromFiles(paths, texture.pixel_element_size(),
                                                 texture.pixel_structure());
    }
    return CreateSizedTexture(texture, window_size);
}

}  // namespace vessa::proto
