#pragma once

#include <cstdint>

#include "engine/bind_interface.h"

namespace vessa::opengl {

// Binds an object for the lifetime of the scope and locks the binding, so that
// the object's own setters and getters (which bind and unbind around their work)
// leave it bound.
class ScopedBind {
  public:
    explicit ScopedBind(BindInterface& bind, std::uint32_t slot = 0);
    virtual ~ScopedBind();
    ScopedBind(const ScopedBind&) = delete;
    ScopedBind& operator=(const ScopedBind&) = delete;

  private:
    BindInterface& bind_;
};

}  // namespace vessa::opengl
