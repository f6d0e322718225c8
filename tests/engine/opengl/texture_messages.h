/*
 * Short builders that wrap plain integers in the level format's messages and assemble texture
 * parameters from them, so that tests can write a whole texture description in one expression. The
 * integers are cast without a range check, which lets a test hand an unknown value to the code
 * under test.
 */
#pragma once

#include "engine/proto/pixel.pb.h"
#include "engine/proto/texture.pb.h"
#include "engine/texture_parameter.h"

namespace vessa::opengl {

// The level format's one-field messages built from their enumeration values
// (any integer, so that tests can reach the values no level file should hold).
inline proto::PixelElementSize ElementSize(int value) {
    proto::PixelElementSize message;
    message.set_value(static_cast<proto::PixelElementSize::Enum>(value));
    return message;
}

inline proto::PixelStructure Structure(int value) {
    proto::PixelStructure message;
    message.set_value(static_cast<proto::PixelStructure::Enum>(value));
    return message;
}

inline proto::TextureFilter Filter(int value) {
    proto::TextureFilter message;
    message.set_value(static_cast<proto::TextureFilter::Enum>(value));
    return message;
}

inline proto::TextureFrame Frame(int value) {
    proto::TextureFrame message;
    message.set_value(static_cast<proto::TextureFrame::Enum>(value));
    return message;
}

// The pixel pointer is stored as it is, not copied, so the pixels must stay alive until the
// texture has read them. Null, the default, describes a texture without initial content. Fields
// not named here, such as the map type, keep their defaults.
inline TextureParameter MakeParameter(proto::PixelElementSize::Enum element_size,
                                      proto::PixelStructure::Enum structure, glm::uvec2 size,
                                      const void* map_data = nullptr) {
    TextureParameter parameter;
    parameter.pixel_element_size = ElementSize(element_size);
    parameter.pixel_structure = Structure(structure);
    parameter.size = size;
    parameter.map_data = map_data;
    return parameter;
}

}  // namespace vessa::opengl
