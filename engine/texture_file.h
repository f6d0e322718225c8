#pragma once

#include <array>
#include <filesystem>
#include <memory>

#include "engine/proto/pixel.pb.h"
#include "engine/texture_interface.h"

namespace vessa::file {

// A two-dimensional texture of the image's size and content, decoded with the
// given element size and structure.
std::unique_ptr<TextureInterface> LoadTextureFromFile(
    const std::filesystem::path& path, const proto::PixelElementSize& pixel_element_size,
    const proto::PixelStructure& pixel_structure);

// A cube map from six images, faces +X, -X, +Y, -Y, +Z, -Z, each path searched
// for with FindFile. All faces must be square and of the first one's size.
std::unique_ptr<TextureInterface> LoadCubeMapTextureFromFiles(
    const std::array<std::filesystem::path, 6>& paths,
    const proto::PixelElementSize& pixel_element_size,
    const proto::PixelStructure& pixel_structure);

}  // namespace vessa::file
