/*
 * Holds pixels that stb decoded from a file, or that a caller lends through SetData, and writes
 * them out as PNG. The owned_ flag tells the two apart, and Release frees only decoded memory.
 * Loading and saving each switch stb's process-wide flip on and back off around a single call.
 */
#include "engine/image.h"

#include <stdexcept>

#include <fmt/core.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/logger.h"

namespace vessa::file {

Image::Image(const std::filesystem::path& path, proto::PixelElementSize pixel_element_size,
             proto::PixelStructure pixel_structure)
    : pixel_element_size_(std::move(pixel_element_size)),
      pixel_structure_(std::move(pixel_structure)) {
    const std::string file_name = path.string();
    Logger::GetInstance().GetLogger()->info("Openning image: [{}].", file_name);
    // stb's flip is process-wide: set for this load only, so that no other
    // reader in the process finds its images upside down.
    stbi_set_flip_vertically_on_load(1);
    const int channels = static_cast<int>(pixel_structure_.value());
    int width = 0;
    int height = 0;
    int file_channels = 0;
    switch (pixel_element_size_.value()) {
        case proto::PixelElementSize::BYTE:
            data_ = stbi_load(file_name.c_str(), &width, &height, &file_channels, channels);
            break;
        case proto::PixelElementSize::SHORT:
            data_ = stbi_load_16(file_name.c_str(), &width, &height, &file_channels, channels);
            break;
        // There is no separate half-float decoder, so both kinds get 32-bit floats. For 8-bit
        // files stb by default also applies a gamma of 2.2 to reach linear values.
        case proto::PixelElementSize::HALF:
        case proto::PixelElementSize::FLOAT:
            data_ = stbi_loadf(file_name.c_str(), &width, &height, &file_channels, channels);
            break;
        default:
            // The throw skips the common reset below, so the flip has to be cleared here as well.
            stbi_set_flip_vertically_on_load(0);
            throw std::runtime_error(fmt::format("unsupported element size : {}",
                                                 static_cast<int>(pixel_element_size_.value())));
    }
    stbi_set_flip_vertically_on_load(0);
    // Throwing from the constructor means the destructor won't run, but nothing leaks because
    // data_ is null.
    if (!data_) {
        throw std::runtime_error(
            fmt::format("unsupported file: [{}], reason: {}", file_name,
                        stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
    }
    // Set only after a successful decode, so that Release hands stb nothing but its own memory.
    owned_ = true;
    width_ = static_cast<std::uint32_t>(width);
    height_ = static_cast<std::uint32_t>(height);
}

Image::Image(glm::uvec2 size, proto::PixelElementSize pixel_element_size,
             proto::PixelStructure pixel_structure)
    : width_(size.x),
      height_(size.y),
      pixel_element_size_(std::move(pixel_element_size)),
      pixel_structure_(std::move(pixel_structure)) {}

Image::~Image() {
    Release();
}

// Can be called repeatedly: clearing the flag and the pointer makes a second call free nothing.
// Borrowed memory is just forgotten.
void Image::Release() {
    if (owned_) {
        stbi_image_free(data_);
    }
    owned_ = false;
    data_ = nullptr;
}

// The old buffer is freed before the new pointer is stored, so data must not be the buffer this
// image decoded itself. owned_ stays false afterwards, leaving the memory to the caller.
void Image::SetData(void* data) {
    Release();
    data_ = data;
}

void Image::SaveImageFile(const std::string& file_name) const {
    Logger::GetInstance().GetLogger()->info("Saving [{}]...", file_name);
    if (!data_) {
        throw std::runtime_error("no pointer to be saved?");
    }
    const int channels = static_cast<int>(pixel_structure_.value());
    // The flip is process-wide, like the one on load: on for this write only.
    stbi_flip_vertically_on_write(1);
    // The last argument is the row stride in bytes, with one byte per channel and no padding: 640
    // pixels of 3 channels give 1920.
    const int written =
        stbi_write_png(file_name.c_str(), static_cast<int>(width_), static_cast<int>(height_),
                       channels, data_, channels * static_cast<int>(width_));
    stbi_flip_vertically_on_write(0);
    // A screenshot that was not written must not look like one that was.
    if (!written) {
        throw std::runtime_error(fmt::format("Could not write [{}].", file_name));
    }
}

}  // namespace vessa::file
