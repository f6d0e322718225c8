#pragma once

#include <filesystem>
#include <memory>

#include "engine/proto/pixel.pb.h"
#include "engine/texture_interface.h"

namespace vessa::file {

// Converts the equirectangular panorama at path (a path found with FindFile)
// into a cube map, rendered through the level template
// "asset/json/equirectangular.json". Null when the template has no
// "OutputTexture".
std::unique_ptr<TextureInterface> LoadCubeMapTextureFromFile(
    const std::filesystem::path& path, const proto::PixelElementSize& pixel_element_size,
    const proto::PixelStructure& pixel_structure);

}  // namespace vessa::file
