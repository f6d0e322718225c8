// libFuzzer entry: any input either parses or fails with a runtime error.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/ply_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto reader = vessa::file::PlyReader::FromData(
            std::string(reinterpret_cast<const char*>(data), size));
        if (reader.HasElement("face")) reader.GetFaceIndices();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
