#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/opengl/texture_base.h"

namespace vessa::opengl {

// A two-dimensional texture (GL_TEXTURE_2D).
class Texture : public TextureBase {
  public:
    // Uploads parameter.map_data, or allocates uninitialised storage when it is
    // null; linear filters, edge clamping.
    explicit Texture(const TextureParameter& parameter);

    bool IsCubeMap() const override { return false; }
    std::vector<std::uint8_t> GetPixelsByte() const override;
    std::vector<std::uint16_t> GetPixelsShort() const override;
    // No element size is stored as unsigned int, so this always throws.
    std::vector<std::uint32_t> GetPixelsInt() const override;
    // Serves HALF and FLOAT textures.
    std::vector<float> GetPixelsFloat() const override;
    // Replaces size and pixels; the element size and structure stay, whatever
    // bytes_per_pixel says. pixels must cover the whole new size.
    void Update(std::vector<std::uint8_t>&& pixels, glm::uvec2 size,
                std::uint8_t bytes_per_pixel) override;

  private:
    template <typename T>
    std::vector<T> ReadPixels(GLenum gl_type, const std::string& message) const;
};

}  // namespace vessa::opengl
