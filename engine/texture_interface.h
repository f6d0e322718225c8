#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/name_interface.h"
#include "engine/proto/pixel.pb.h"
#include "engine/proto/texture.pb.h"

namespace vessa {

// A two-dimensional texture or a cube map. Filters and wrap modes share the
// level format's TextureFilter enumeration.
struct TextureInterface : public NameInterface {
    virtual proto::PixelStructure GetPixelStructure() const = 0;
    virtual proto::PixelElementSize GetPixelElementSize() const = 0;
    // Width, height.
    virtual glm::uvec2 GetSize() const = 0;
    virtual void EnableMipmap() = 0;
    virtual void SetMinFilter(proto::TextureFilter texture_filter) = 0;
    virtual proto::TextureFilter GetMinFilter() const = 0;
    virtual void SetMagFilter(proto::TextureFilter texture_filter) = 0;
    virtual proto::TextureFilter GetMagFilter() const = 0;
    virtual void SetWrapS(proto::TextureFilter texture_filter) = 0;
    virtual proto::TextureFilter GetWrapS() const = 0;
    virtual void SetWrapT(proto::TextureFilter texture_filter) = 0;
    virtual proto::TextureFilter GetWrapT() const = 0;
    virtual void Clear(glm::vec4 color) = 0;
    virtual bool IsCubeMap() const = 0;
    // Pixel read-back; each fails unless the texture's element type matches.
    virtual std::vector<std::uint8_t> GetPixelsByte() const = 0;
    virtual std::vector<std::uint16_t> GetPixelsShort() const = 0;
    virtual std::vector<std::uint32_t> GetPixelsInt() const = 0;
    virtual std::vector<float> GetPixelsFloat() const = 0;
    // Replaces size and content; element size and structure stay those of the
    // texture.
    virtual void Update(std::vector<std::uint8_t>&& pixels, glm::uvec2 size,
                        std::uint8_t bytes_per_pixel) = 0;
};

}  // namespace vessa
