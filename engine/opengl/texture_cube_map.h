#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/opengl/texture_base.h"

namespace vessa::opengl {

// A cube map (GL_TEXTURE_CUBE_MAP) of six square faces of the same size.
// Refuses CLAMP_TO_BORDER, which has no meaning between the faces.
class TextureCubeMap : public TextureBase {
  public:
    // Uploads parameter.array_data (+X, -X, +Y, -Y, +Z, -Z; a null face stays
    // uninitialised); linear filters, edge clamping in all three directions.
    explicit TextureCubeMap(const TextureParameter& parameter);

    bool IsCubeMap() const override { return true; }
    // The pixel getters return the six faces one after the other, in upload
    // order.
    std::vector<std::uint8_t> GetPixelsByte() const override;
    std::vector<std::uint16_t> GetPixelsShort() const override;
    // No element size is stored as unsigned int, so this always throws.
    std::vector<std::uint32_t> GetPixelsInt() const override;
    std::vector<float> GetPixelsFloat() const override;
    // Throws "Not implemented yet!".
    void Update(std::vector<std::uint8_t>&& pixels, glm::uvec2 size,
                std::uint8_t bytes_per_pixel) override;

  private:
    template <typename T>
    std::vector<T> ReadPixels(GLenum gl_type, const std::string& message) const;
};

}  // namespace vessa::opengl
