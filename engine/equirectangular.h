#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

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

// The cube face size for a panorama of that height: the largest power of two
// not greater than it (1 for 0 and 1).
std::uint32_t EquirectangularFaceSize(std::uint32_t height);

// Replaces the template's placeholders "<filename>", "<pixel_element_size>",
// "<pixel_structure>", "<x>" and "<y>", in that order, each everywhere; the
// path is written with forward slashes so the JSON string stays valid.
std::string FillEquirectangularTemplate(std::string text, const std::filesystem::path& path,
                                        const proto::PixelElementSize& pixel_element_size,
                                        const proto::PixelStructure& pixel_structure,
                                        std::uint32_t face_size);

}  // namespace vessa::file
