#pragma once

#include <cstdint>

namespace vessa {

// Binding contract of every GPU object. While locked, Bind and UnBind do
// nothing, so that an object's own bind/unbind pairs leave an enclosing scoped
// binding alone. Objects are never destroyed through this interface, hence the
// protected, non-virtual destructor.
struct BindInterface {
    // Binds the object; textures also select texture unit slot.
    virtual void Bind(std::uint32_t slot = 0) const = 0;
    // Binds 0 to the object's target.
    virtual void UnBind() const = 0;
    virtual void LockBind() = 0;
    virtual void UnlockBind() = 0;
    // The OpenGL object name.
    virtual std::uint32_t GetId() const = 0;

  protected:
    ~BindInterface() = default;
};

}  // namespace vessa
