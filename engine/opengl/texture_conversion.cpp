/*
 * Translates the engine's pixel and filter descriptions into OpenGL constants, and filters back
 * again. An upload combines three of these results: the internal format for storage, and the
 * format and type for the caller's data. The component and byte counts describe that same caller's
 * data, so buffer sizes computed from them agree with what OpenGL reads or writes. Values without
 * a counterpart throw std::runtime_error rather than fall back to a default.
 */
#include "engine/opengl/texture_conversion.h"

#include <stdexcept>
#include <string>

namespace vessa::opengl {

namespace {

// One table serves both directions. Each proto value and each OpenGL value occurs once, so a
// filter that is set and read back comes out the same. Minifying, magnifying and wrap values share
// it, and the lookups do not tell them apart.
constexpr struct {
    proto::TextureFilter::Enum filter;
    GLint gl_filter;
} kFilters[] = {
    {proto::TextureFilter::NEAREST, GL_NEAREST},
    {proto::TextureFilter::LINEAR, GL_LINEAR},
    {proto::TextureFilter::NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
    {proto::TextureFilter::LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST},
    {proto::TextureFilter::NEAREST_MIPMAP_LINEAR, GL_NEAREST_MIPMAP_LINEAR},
    {proto::TextureFilter::LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
    {proto::TextureFilter::CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
    {proto::TextureFilter::MIRRORED_REPEAT, GL_MIRRORED_REPEAT},
    {proto::TextureFilter::REPEAT, GL_REPEAT},
    {proto::TextureFilter::CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER},
};

// Returns the exception instead of throwing it, so that the throw stays visible in the default
// branch of each caller's switch.
std::runtime_error UnknownStructure(const proto::PixelStructure& pixel_structure) {
    return std::runtime_error("unknown structure : " + std::to_string(pixel_structure.value()));
}

}  // namespace

GLenum ConvertToGLType(const proto::PixelElementSize& pixel_element_size) {
    switch (pixel_element_size.value()) {
        case proto::PixelElementSize::BYTE:
            return GL_UNSIGNED_BYTE;
        case proto::PixelElementSize::SHORT:
            return GL_UNSIGNED_SHORT;
        // Both float sizes exchange pixels as 32-bit floats; OpenGL converts to and from the
        // 16-bit storage of HALF.
        case proto::PixelElementSize::HALF:
        case proto::PixelElementSize::FLOAT:
            return GL_FLOAT;
        default:
            throw std::runtime_error("unknown element size : " +
                                     std::to_string(pixel_element_size.value()));
    }
}

std::uint32_t GetBytesPerComponent(const proto::PixelElementSize& pixel_element_size) {
    // Switches on the OpenGL type, so the size is that of a component in the caller's memory, not
    // in the texture: HALF gives 4, not 2.
    switch (ConvertToGLType(pixel_element_size)) {
        case GL_UNSIGNED_BYTE:
            return 1;
        case GL_UNSIGNED_SHORT:
            return 2;
        // Only GL_FLOAT gets here, since ConvertToGLType throws for an unknown element size. A new
        // type added there needs its own case if it is not 4 bytes wide.
        default:
            return 4;
    }
}

GLenum ConvertToGLFormat(const proto::PixelStructure& pixel_structure) {
    switch (pixel_structure.value()) {
        case proto::PixelStructure::GREY:
            // Grey travels in the red channel, and grey with alpha in red and green, so a shader
            // finds the alpha in green.
            return GL_RED;
        case proto::PixelStructure::GREY_ALPHA:
            return GL_RG;
        case proto::PixelStructure::RGB:
            return GL_RGB;
        case proto::PixelStructure::RGB_ALPHA:
            return GL_RGBA;
        case proto::PixelStructure::BGR:
            return GL_BGR;
        case proto::PixelStructure::BGR_ALPHA:
            return GL_BGRA;
        default:
            throw UnknownStructure(pixel_structure);
    }
}

// Has to agree with ConvertToGLFormat: pixel buffers are sized with this count but transferred in
// that format.
std::uint32_t GetComponentsPerPixel(const proto::PixelStructure& pixel_structure) {
    switch (pixel_structure.value()) {
        case proto::PixelStructure::GREY:
            return 1;
        case proto::PixelStructure::GREY_ALPHA:
            return 2;
        case proto::PixelStructure::RGB:
        case proto::PixelStructure::BGR:
            return 3;
        case proto::PixelStructure::RGB_ALPHA:
        case proto::PixelStructure::BGR_ALPHA:
            return 4;
        default:
            throw UnknownStructure(pixel_structure);
    }
}

GLint ConvertToGLInternalFormat(const proto::PixelElementSize& pixel_element_size,
                                const proto::PixelStructure& pixel_structure) {
    // Rows: element size BYTE to FLOAT; columns: structure GREY to BGR_ALPHA;
    // 0 marks a combination OpenGL has no format for.
    constexpr GLint kFormats[4][6] = {
        {GL_R8, GL_RG8, GL_RGB8, GL_RGBA8, GL_RGB8, GL_RGBA8},
        {GL_R16, GL_RG16, GL_RGB16, GL_RGBA16, 0, 0},
        {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F, 0, 0},
        {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F, 0, 0},
    };
    // Turns the enum values into table indices, which works only while each enum numbers its
    // values consecutively in the table's order. HALF with RGB gives row 2, column 2: GL_RGB16F.
    const int row = pixel_element_size.value() - proto::PixelElementSize::BYTE;
    const int column = pixel_structure.value() - proto::PixelStructure::GREY;
    // The range tests come first, so an unknown value is never used as an index. SHORT with BGR
    // passes them but finds 0 and throws as well; BGR structures therefore work with BYTE only.
    if (row >= 0 && row < 4 && column >= 0 && column < 6 && kFormats[row][column] != 0) {
        // For BGR and BGR_ALPHA this is the RGB format: the swapped order belongs to the caller's
        // data and is expressed by ConvertToGLFormat alone.
        return kFormats[row][column];
    }
    throw std::runtime_error("unknown structure : " + std::to_string(pixel_structure.value()) +
                             " or element size : " + std::to_string(pixel_element_size.value()));
}

GLint ConvertToGLFilter(const proto::TextureFilter& texture_filter) {
    for (const auto& entry : kFilters) {
        if (entry.filter == texture_filter.value()) return entry.gl_filter;
    }
    throw std::runtime_error("Invalid texture filter : " + std::to_string(texture_filter.value()));
}

GLint ConvertToGLCubeMapFilter(const proto::TextureFilter& texture_filter) {
    // The one value refused for cube maps; the rest go through the common table.
    if (texture_filter.value() == proto::TextureFilter::CLAMP_TO_BORDER) {
        throw std::runtime_error("Invalid texture filter : " +
                                 std::to_string(texture_filter.value()));
    }
    return ConvertToGLFilter(texture_filter);
}

proto::TextureFilter ConvertFromGLFilter(GLint gl_filter) {
    for (const auto& entry : kFilters) {
        if (entry.gl_filter == gl_filter) {
            proto::TextureFilter texture_filter;
            texture_filter.set_value(entry.filter);
            return texture_filter;
        }
    }
    // Reached when the OpenGL value is outside the table, such as a wrap mode the proto enum does
    // not list there.
    throw std::runtime_error("invalid texture filter : " + std::to_string(gl_filter));
}

}  // namespace vessa::opengl
