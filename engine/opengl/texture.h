#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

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

    // The part of the texture that holds the picture, from its lower-left
    // corner, in fractions of its width and height: a program may draw into
    // part of its output (a lower resolution while frames are slow), and the
    // screen and the GUI then show only that part, stretched. (1, 1), the whole
    // texture, unless set; each fraction is kept within (0, 1].
    void SetShownRegion(glm::vec2 region);
    glm::vec2 GetShownRegion() const { return shown_region_; }

    // A texture whose level size is a share of the window's (a size -n in the
    // level file: the window's size divided by n) follows the window: the
    // divisor of each axis, 0 for an axis of fixed size (the default).
    void SetWindowDivisor(glm::uvec2 divisor) { window_divisor_ = divisor; }
    glm::uvec2 GetWindowDivisor() const { return window_divisor_; }
    // Gives a texture that follows the window the size it has for a window of
    // window_size (at least a pixel): new, undefined pixels when that size
    // differs. Axes of fixed size keep theirs.
    void FollowWindow(glm::uvec2 window_size);

  private:
    template <typename T>
    std::vector<T> ReadPixels(GLenum gl_type, const std::string& message) const;

    glm::vec2 shown_region_{1.0f, 1.0f};
    glm::uvec2 window_divisor_{0, 0};
};

// The shown region of a level texture: that of a two-dimensional OpenGL
// texture, (1, 1) for any other.
glm::vec2 ShownRegionOf(const TextureInterface& texture);

}  // namespace vessa::opengl
