/*
 * Decodes image files and uploads them as OpenGL textures. Both loaders let Image objects own the
 * pixels and lend pointers to them through a TextureParameter, so the images have to outlive the
 * texture's constructor. The cube map loader also checks that its faces fit together.
 */
#include "engine/texture_file.h"

#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "engine/file.h"
#include "engine/image.h"
#include "engine/opengl/texture.h"
#include "engine/opengl/texture_cube_map.h"

namespace vessa::file {

std::unique_ptr<TextureInterface> LoadTextureFromFile(
    const std::filesystem::path& path, const proto::PixelElementSize& pixel_element_size,
    const proto::PixelStructure& pixel_structure) {
    // Lives until the function returns, which is after the texture has read the pixels.
    const Image image(path, pixel_element_size, pixel_structure);
    TextureParameter parameter;
    parameter.pixel_element_size = pixel_element_size;
    parameter.pixel_structure = pixel_structure;
    parameter.size = image.GetSize();
    parameter.map_data = image.Data();
    parameter.map_type = TextureTypeEnum::TEXTURE_2D;
    return std::make_unique<opengl::Texture>(parameter);
}

std::unique_ptr<TextureInterface> LoadCubeMapTextureFromFiles(
    const std::array<std::filesystem::path, 6>& paths,
    const proto::PixelElementSize& pixel_element_size,
    const proto::PixelStructure& pixel_structure) {
    // All six images are kept at once, because their sizes are compared and the constructor
    // receives all the face pointers together.
    std::vector<std::unique_ptr<Image>> images;
    images.reserve(paths.size());
    for (const auto& path : paths) {
        images.push_back(
            std::make_unique<Image>(FindFile(path), pixel_element_size, pixel_structure));
    }
    // Every face is uploaded at the first face's size: a smaller image would
    // be read past its end, and OpenGL refuses faces that are not square.
    const glm::uvec2 size = images.front()->GetSize();
    // Starting at 0 tests the first face for squareness too: a 512x256 first image fails at once,
    // while a 256x256 third one after 512x512 fails at index 2.
    for (std::size_t face = 0; face < images.size(); ++face) {
        const glm::uvec2 face_size = images[face]->GetSize();
        if (face_size != size || face_size.x != face_size.y) {
            throw std::runtime_error(fmt::format(
                "Cube map face {} is {}x{}: faces must be square and of the same size ({}x{}).",
                paths[face].string(), face_size.x, face_size.y, size.x, size.y));
        }
    }
    TextureParameter parameter;
    parameter.pixel_element_size = pixel_element_size;
    parameter.pixel_structure = pixel_structure;
    parameter.size = size;
    for (std::size_t face = 0; face < images.size(); ++face) {
        // Keeping the index carries the order of paths over to the faces.
        parameter.array_data[face] = images[face]->Data();
    }
    parameter.map_type = TextureTypeEnum::TEXTURE_CUBE;
    return std::make_unique<opengl::TextureCubeMap>(parameter);
}

}  // namespace vessa::file
