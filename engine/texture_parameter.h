#pragma once

#include <array>
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/proto/pixel.pb.h"

namespace vessa {

// Holds any integer so that an unknown type reaches the factory's error.
enum class TextureTypeEnum : std::int32_t {
    TEXTURE_2D = 0,
    TEXTURE_3D = 1,
    TEXTURE_CUBE = 2,
};

// Everything a texture is created from. The pixel pointers are read only while
// the texture is constructed; rows are tightly packed in upload order.
struct TextureParameter {
    proto::PixelElementSize pixel_element_size;
    proto::PixelStructure pixel_structure;
    // Width, height.
    glm::uvec2 size = {1, 1};
    // Pixels of a 2D texture, or null for uninitialised content.
    const void* map_data = nullptr;
    // Faces of a cube map: +X, -X, +Y, -Y, +Z, -Z; each may be null.
    std::array<const void*, 6> array_data = {};
    TextureTypeEnum map_type = TextureTypeEnum::TEXTURE_2D;
};

}  // namespace vessa
