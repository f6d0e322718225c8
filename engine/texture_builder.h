#pragma once

#include <memory>

#include <glm/vec2.hpp>

#include "engine/proto/texture.pb.h"
#include "engine/texture_interface.h"

namespace vessa::proto {

// Creates the texture a level description asks for: from an image file, six
// face images, a panorama, or a size (negative components are fractions of
// window_size: -n is the window's width or height divided by n). Null when a
// panorama conversion yields nothing.
std::unique_ptr<TextureInterface> CreateTextureFromProto(const Texture& texture,
                                                         glm::uvec2 window_size);

}  // namespace vessa::proto
