#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "engine/proto/pixel.pb.h"

namespace vessa {

// Pixels in memory, rows bottom to top, channels interleaved.
class ImageInterface {
  public:
    virtual ~ImageInterface() = default;
    virtual glm::uvec2 GetSize() const = 0;
    // width * height, a pixel count.
    virtual std::uint32_t GetLength() const = 0;
    virtual const void* Data() const = 0;
    virtual void* Data() = 0;
    virtual proto::PixelElementSize GetPixelElementSize() const = 0;
    virtual proto::PixelStructure GetPixelStructure() const = 0;
    virtual void SaveImageFile(const std::string& file_name) const = 0;
    // Points the image at memory the caller keeps alive; releases what it owned.
    virtual void SetData(void* data) = 0;
};

}  // namespace vessa
