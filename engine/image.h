#pragma once

#include <filesystem>

#include "engine/image_interface.h"

namespace vessa::file {

class Image : public ImageInterface {
  public:
    // Decodes an image file: as many channels as the structure's value (0 keeps
    // the file's), 8-bit for BYTE, 16-bit for SHORT, 32-bit float for HALF and FLOAT.
    Image(const std::filesystem::path& path, proto::PixelElementSize pixel_element_size,
          proto::PixelStructure pixel_structure);
    // An empty image of the given size without pixel memory.
    Image(glm::uvec2 size, proto::PixelElementSize pixel_element_size,
          proto::PixelStructure pixel_structure);
    ~Image() override;

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    glm::uvec2 GetSize() const override { return {width_, height_}; }
    std::uint32_t GetLength() const override { return width_ * height_; }
    const void* Data() const override { return data_; }
    void* Data() override { return data_; }
    proto::PixelElementSize GetPixelElementSize() const override { return pixel_element_size_; }
    proto::PixelStructure GetPixelStructure() const override { return pixel_structure_; }
    // Writes a PNG, top row first, one byte per channel.
    void SaveImageFile(const std::string& file_name) const override;
    void SetData(void* data) override;

  private:
    void Release();

    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool owned_ = false;
    void* data_ = nullptr;
    proto::PixelElementSize pixel_element_size_;
    proto::PixelStructure pixel_structure_;
};

}  // namespace vessa::file
