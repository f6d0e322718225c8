/*
 * Pairs Bind and LockBind with UnlockBind and UnBind, unlocking first so the unbinding takes
 * effect.
 */
#include "engine/opengl/scoped_bind.h"

namespace vessa::opengl {

ScopedBind::ScopedBind(BindInterface& bind, std::uint32_t slot) : bind_(bind) {
    bind_.Bind(slot);
    bind_.LockBind();
}

ScopedBind::~ScopedBind() {
    bind_.UnlockBind();
    bind_.UnBind();
}

}  // namespace vessa::opengl
