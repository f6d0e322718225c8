#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/name_interface.h"

namespace vessa {

// A GPU buffer of vertex attributes or indices.
struct BufferInterface : public NameInterface {
    virtual void Copy(const std::vector<std::uint8_t>& vector) = 0;
    virtual void Copy(const std::vector<std::uint32_t>& vector) = 0;
    virtual void Copy(const std::vector<float>& vector) = 0;
    virtual void Copy(std::size_t size, const void* data) = 0;
    // Fills the buffer with zeros.
    virtual void Clear() = 0;
    // Size in bytes.
    virtual std::size_t GetSize() const = 0;
};

}  // namespace vessa
