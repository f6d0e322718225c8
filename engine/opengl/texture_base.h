#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <GL/glew.h>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/bind_interface.h"
#include "engine/opengl/frame_buffer.h"
#include "engine/opengl/render_buffer.h"
#include "engine/texture_interface.h"
#include "engine/texture_parameter.h"

namespace vessa::opengl {

// What two-dimensional textures and cube maps share: the OpenGL name and its
// target, binding, filters and wrap modes, clearing through a frame buffer and
// the pixel description. The setters and getters bind and unbind around their
// work, which an enclosing ScopedBind turns into no-ops.
class TextureBase : public TextureInterface, public BindInterface {
  public:
    ~TextureBase() override;
    TextureBase(const TextureBase&) = delete;
    TextureBase& operator=(const TextureBase&) = delete;

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }

    proto::PixelStructure GetPixelStructure() const override { return pixel_structure_; }
    proto::PixelElementSize GetPixelElementSize() const override { return pixel_element_size_; }
    glm::uvec2 GetSize() const override { return size_; }
    void EnableMipmap() override;
    void SetMinFilter(proto::TextureFilter texture_filter) override;
    proto::TextureFilter GetMinFilter() const override;
    void SetMagFilter(proto::TextureFilter texture_filter) override;
    proto::TextureFilter GetMagFilter() const override;
    void SetWrapS(proto::TextureFilter texture_filter) override;
    proto::TextureFilter GetWrapS() const override;
    void SetWrapT(proto::TextureFilter texture_filter) override;
    proto::TextureFilter GetWrapT() const override;
    // Fills every face with color through a frame buffer created on the first
    // call. Leaves the viewport set to the texture's size.
    void Clear(glm::vec4 color) override;

    // Selects texture unit slot and binds the texture there.
    void Bind(std::uint32_t slot = 0) const override;
    // Binds 0 to the target of the active unit.
    void UnBind() const override;
    void LockBind() override { locked_ = true; }
    void UnlockBind() override { locked_ = false; }
    std::uint32_t GetId() const override { return id_; }

  protected:
    // Generates the OpenGL name; nothing is allocated yet.
    TextureBase(GLenum target, const TextureParameter& parameter);

    // Linear filters, edge clamping; to be called with the texture bound.
    void SetDefaultFilters();
    // glTexImage2D of data (null: uninitialised) into image_target at the
    // texture's size and pixel description; to be called with the texture bound.
    void UploadImage(GLenum image_target, const void* data) const;
    // Components of one face: width * height * components per pixel.
    std::size_t GetFaceComponentCount() const;
    // Throws message + the element size name unless the texture's pixel data
    // has the component type gl_type.
    void CheckComponentType(GLenum gl_type, const std::string& message) const;
    void SetSize(glm::uvec2 size) { size_ = size; }

  private:
    void SetFilter(GLenum parameter_name, const proto::TextureFilter& texture_filter);
    proto::TextureFilter GetFilter(GLenum parameter_name) const;

    GLenum target_;
    std::uint32_t id_ = 0;
    glm::uvec2 size_;
    proto::PixelElementSize pixel_element_size_;
    proto::PixelStructure pixel_structure_;
    bool locked_ = false;
    // Depth buffer and frame buffer of Clear, created on its first call; the
    // frame buffer is declared last so that it goes before its render buffer.
    std::unique_ptr<RenderBuffer> render_buffer_;
    std::unique_ptr<FrameBuffer> frame_buffer_;
    // Size of the depth storage, which follows the texture when Update resizes it.
    glm::uvec2 render_buffer_size_ = {0, 0};
    std::string name_;
};

}  // namespace vessa::opengl
