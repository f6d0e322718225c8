/*
 * Implements the OpenGL texture object shared by the texture kinds: its name, binding, parameters,
 * uploads and clearing. The constructor only reserves the name; a derived class then binds it,
 * sets the default filters and uploads. Filter and wrap accessors funnel into SetFilter and
 * GetFilter, which translate between proto and OpenGL values. While the texture is locked, Bind
 * and UnBind return at once, so nested calls cannot disturb an outer binding. Clear draws on a
 * frame buffer and render buffer that it keeps for later calls.
 */
#include "engine/opengl/texture_base.h"

#include <stdexcept>

#include "engine/opengl/scoped_bind.h"
#include "engine/opengl/scoped_pixel_alignment.h"
#include "engine/opengl/texture_conversion.h"

namespace vessa::opengl {

namespace {

// Wraps a bare enum value in the message type that the setters take.
proto::TextureFilter Filter(proto::TextureFilter::Enum value) {
    proto::TextureFilter texture_filter;
    texture_filter.set_value(value);
    return texture_filter;
}

}  // namespace

TextureBase::TextureBase(GLenum target, const TextureParameter& parameter)
    : target_(target),
      size_(parameter.size),
      pixel_element_size_(parameter.pixel_element_size),
      pixel_structure_(parameter.pixel_structure) {
    glGenTextures(1, &id_);
}

TextureBase::~TextureBase() {
    glDeleteTextures(1, &id_);
}

void TextureBase::Bind(std::uint32_t slot) const {
    if (locked_) return;
    // The unit stays active after the call, and UnBind works on whichever unit is active then.
    glActiveTexture(GL_TEXTURE0 + slot);
    glBindTexture(target_, id_);
}

void TextureBase::UnBind() const {
    if (locked_) return;
    glBindTexture(target_, 0);
}

void TextureBase::SetDefaultFilters() {
    // OpenGL's initial minifying filter expects mipmaps; a texture with level 0 alone would be
    // incomplete under it and not sample properly.
    SetMinFilter(Filter(proto::TextureFilter::LINEAR));
    SetMagFilter(Filter(proto::TextureFilter::LINEAR));
    SetWrapS(Filter(proto::TextureFilter::CLAMP_TO_EDGE));
    SetWrapT(Filter(proto::TextureFilter::CLAMP_TO_EDGE));
}

void TextureBase::UploadImage(GLenum image_target, const void* data) const {
    // Callers pass rows without padding, while OpenGL by default expects each row to start on a
    // multiple of 4 bytes.
    const ScopedPixelAlignment tight_rows;
    // The internal format decides how texels are stored, the last format and type how data is laid
    // out. A HALF texture is thus stored as 16-bit floats but filled from 32-bit ones.
    glTexImage2D(image_target, 0, ConvertToGLInternalFormat(pixel_element_size_, pixel_structure_),
                 static_cast<GLsizei>(size_.x), static_cast<GLsizei>(size_.y), 0,
                 ConvertToGLFormat(pixel_structure_), ConvertToGLType(pixel_element_size_), data);
}

std::size_t TextureBase::GetFaceComponentCount() const {
    // Widening the first factor makes the whole product std::size_t, so large textures do not
    // overflow 32 bits.
    return static_cast<std::size_t>(size_.x) * size_.y * GetComponentsPerPixel(pixel_structure_);
}

void TextureBase::CheckComponentType(GLenum gl_type, const std::string& message) const {
    if (ConvertToGLType(pixel_element_size_) != gl_type) {
        throw std::runtime_error(message +
                                 proto::PixelElementSize::Enum_Name(pixel_element_size_.value()));
    }
}

void TextureBase::EnableMipmap() {
    Bind();
    // Derives the smaller levels from the present level 0; a later upload does not refresh them.
    glGenerateMipmap(target_);
    UnBind();
}

void TextureBase::SetFilter(GLenum parameter_name, const proto::TextureFilter& texture_filter) {
    // Converted before binding, so a rejected value throws without leaving the texture bound. Cube
    // maps use the stricter conversion.
    const GLint gl_filter = target_ == GL_TEXTURE_CUBE_MAP
                                ? ConvertToGLCubeMapFilter(texture_filter)
                                : ConvertToGLFilter(texture_filter);
    Bind();
    glTexParameteri(target_, parameter_name, gl_filter);
    UnBind();
}

proto::TextureFilter TextureBase::GetFilter(GLenum parameter_name) const {
    GLint gl_filter = 0;
    Bind();
    glGetTexParameteriv(target_, parameter_name, &gl_filter);
    UnBind();
    // Runs after UnBind for the same reason: an unknown value throws with the binding already
    // released.
    return ConvertFromGLFilter(gl_filter);
}

void TextureBase::SetMinFilter(proto::TextureFilter texture_filter) {
    SetFilter(GL_TEXTURE_MIN_FILTER, texture_filter);
}

proto::TextureFilter TextureBase::GetMinFilter() const {
    return GetFilter(GL_TEXTURE_MIN_FILTER);
}

void TextureBase::SetMagFilter(proto::TextureFilter texture_filter) {
    SetFilter(GL_TEXTURE_MAG_FILTER, texture_filter);
}

proto::TextureFilter TextureBase::GetMagFilter() const {
    return GetFilter(GL_TEXTURE_MAG_FILTER);
}

void TextureBase::SetWrapS(proto::TextureFilter texture_filter) {
    SetFilter(GL_TEXTURE_WRAP_S, texture_filter);
}

proto::TextureFilter TextureBase::GetWrapS() const {
    return GetFilter(GL_TEXTURE_WRAP_S);
}

void TextureBase::SetWrapT(proto::TextureFilter texture_filter) {
    SetFilter(GL_TEXTURE_WRAP_T, texture_filter);
}

proto::TextureFilter TextureBase::GetWrapT() const {
    return GetFilter(GL_TEXTURE_WRAP_T);
}

void TextureBase::Clear(glm::vec4 color) {
    if (!frame_buffer_) {
        // Kept only once complete, so that a failure is reported again next time.
        auto frame_buffer = std::make_unique<FrameBuffer>();
        auto render_buffer = std::make_unique<RenderBuffer>();
        render_buffer->CreateStorage(size_);
        frame_buffer->AttachRender(*render_buffer);
        render_buffer_size_ = size_;
        // Moving the pointers does not move the objects, so the attachment made above stays valid.
        render_buffer_ = std::move(render_buffer);
        frame_buffer_ = std::move(frame_buffer);
    } else if (render_buffer_size_ != size_) {
        // A depth buffer smaller than the texture would limit the clear to it.
        render_buffer_->CreateStorage(size_);
        // Recorded after CreateStorage, so that if it throws the next Clear tries again.
        render_buffer_size_ = size_;
    }
    Bind();
    {
        ScopedBind bound_frame_buffer(*frame_buffer_);
        glViewport(0, 0, static_cast<GLsizei>(size_.x), static_cast<GLsizei>(size_.y));
        // A two-dimensional texture has the one face -1; a cube map six.
        const int face_count = target_ == GL_TEXTURE_CUBE_MAP ? 6 : 1;
        const int first_face = target_ == GL_TEXTURE_CUBE_MAP ? 0 : -1;
        for (int face = first_face; face < first_face + face_count; ++face) {
            // All faces take turns on the same colour attachment, so each must be attached and
            // cleared before the next replaces it.
            frame_buffer_->AttachTexture(id_, GL_COLOR_ATTACHMENT0, face, 0);
            frame_buffer_->DrawBuffers(1);
            // Reads four consecutive floats starting at the first component of color.
            glClearBufferfv(GL_COLOR, 0, &color[0]);
        }
    }
    UnBind();
}

}  // namespace vessa::opengl
