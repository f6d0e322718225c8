/*
 * Turns a panorama file into a cube map by drawing a cube six ways inside a temporary level. The
 * panorama's height sets the face size, which goes with the path and pixel format into a JSON
 * template, and the level is built from that text. A renderer then draws the level's cube mesh
 * once per face target, and the finished texture is taken out of the level before the level is
 * destroyed.
 */
#include "engine/equirectangular.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <glm/mat4x4.hpp>

#include "engine/file.h"
#include "engine/image.h"
#include "engine/level_builder.h"
#include "engine/logger.h"
#include "engine/opengl/cube_capture.h"
#include "engine/opengl/frame_buffer_conversion.h"
#include "engine/opengl/renderer.h"
#include "engine/opengl/texture.h"

namespace vessa::file {

namespace {

constexpr const char* kTemplateFile = "asset/json/equirectangular.json";
constexpr const char* kOutputTexture = "OutputTexture";
constexpr const char* kMaterial = "EquirectangularMaterial";

void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    // The search resumes behind the inserted value, so a value that contains the placeholder is
    // not replaced again. The placeholder must not be empty, since an empty string matches at
    // every position.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("Couldn't open file: " + path.string());
    // Stream buffer iterators copy whitespace too, which formatted reading would skip.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

// Comparing with height / 2 instead of doubling first keeps face from overflowing for large
// heights. For 1000 the limit is 500: face doubles up to 256, then 512, and stops. For 1024 the
// limit is 512, so it doubles once more to 1024.
std::uint32_t EquirectangularFaceSize(std::uint32_t height) {
    std::uint32_t face = 1;
    while (face <= height / 2) face *= 2;
    return face;
}

std::string FillEquirectangularTemplate(std::string text, const std::filesystem::path& path,
                                        const proto::PixelElementSize& pixel_element_size,
                                        const proto::PixelStructure& pixel_structure,
                                        std::uint32_t face_size) {
    std::string file_name = path.string();
    std::replace(file_name.begin(), file_name.end(), '\\', '/');
    const std::string face = std::to_string(face_size);
    // Enum_Name gives the symbolic name, such as BYTE, which the protobuf JSON mapping accepts for
    // an enum field. Both dimensions get the same number because cube faces are square.
    const std::pair<std::string, std::string> replacements[] = {
        {"<filename>", file_name},
        {"<pixel_element_size>", proto::PixelElementSize::Enum_Name(pixel_element_size.value())},
        {"<pixel_structure>", proto::PixelStructure::Enum_Name(pixel_structure.value())},
        {"<x>", face},
        {"<y>", face},
    };
    for (const auto& [placeholder, value] : replacements) ReplaceAll(text, placeholder, value);
    return text;
}

std::unique_ptr<TextureInterface> LoadCubeMapTextureFromFile(
    const std::filesystem::path& path, const proto::PixelElementSize& pixel_element_size,
    const proto::PixelStructure& pixel_structure) {
    std::unique_ptr<TextureInterface> panorama;
    glm::uvec2 panorama_size;
    {
        // The image owns the pixels that map_data points to, so it must live until the Texture
        // constructor has run. The block frees them before the level is built.
        const Image image(path, pixel_element_size, pixel_structure);
        panorama_size = image.GetSize();
        TextureParameter parameter;
        parameter.pixel_element_size = pixel_element_size;
        parameter.pixel_structure = pixel_structure;
        parameter.size = panorama_size;
        parameter.map_data = image.Data();
        parameter.map_type = TextureTypeEnum::TEXTURE_2D;
        panorama = std::make_unique<opengl::Texture>(parameter);
    }
    const std::uint32_t face = EquirectangularFaceSize(panorama_size.y);
    const std::string text = FillEquirectangularTemplate(ReadText(FindFile(kTemplateFile)), path,
                                                         pixel_element_size, pixel_structure, face);
    auto level = proto::LoadLevelFromString({face, face}, text);

    const ObjectId output_id = level->GetIdFromName(kOutputTexture);
    // Ids count up from 1, so 0 means the name was not found. This case returns null, while a
    // missing material further down throws.
    if (output_id == 0) {
        Logger::GetInstance().GetLogger()->info("Could not get the id of \"OutputTexture\".");
        return nullptr;
    }
    level->GetTextureFromId(output_id);

    std::unique_ptr<TextureInterface> cube_map;
    {
        // The renderer works on *level, so its block ends before the output texture is taken out.
        opengl::Renderer renderer(*level, {0, 0, face, face});
        StaticMeshInterface& cube = level->GetStaticMeshFromId(level->GetCubeMeshId());
        const ObjectId material_id = level->GetIdFromName(kMaterial);
        if (material_id == 0) {
            throw std::runtime_error("No material id found for [EquirectangularMaterial].");
        }
        MaterialInterface& material = level->GetMaterialFromId(material_id);
        const glm::mat4& projection = opengl::GetCaptureProjection();
        const auto& views = opengl::GetCaptureViews();
        // Faces 0 to 5, then face 0 once more.
        for (const std::int32_t i : {0, 1, 2, 3, 4, 5, 0}) {
            renderer.SetCubeMapTarget(opengl::ConvertToTextureFrame(i));
            // One projection serves all faces. The view is picked with the same index as the
            // target face, so the two must stay in step.
            renderer.RenderMesh(cube, material, projection, views[static_cast<std::size_t>(i)],
                                glm::mat4(1.0f), 0.0);
        }
    }
    // Ownership moves to the caller here; otherwise the texture would be destroyed with the level
    // on return.
    cube_map = level->ExtractTexture(level->GetIdFromName(kOutputTexture));
    return cube_map;
}

}  // namespace vessa::file
