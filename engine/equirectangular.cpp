#include "engine/equirectangular.h"

#include <stdexcept>

namespace vessa::file {

// The conversion renders with the renderer, which is not part of the engine
// yet; until then a panorama cube map ends the level build here.
std::unique_ptr<TextureInterface> LoadCubeMapTextureFromFile(
    const std::filesystem::path& /*path*/, const proto::PixelElementSize& /*pixel_element_size*/,
    const proto::PixelStructure& /*pixel_structure*/) {
    throw std::runtime_error("Not implemented!");
}

}  // namespace vessa::file
