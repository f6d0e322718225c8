#pragma once

// gRPC hands an operation's tag from the thread that started it to the thread
// that takes it off a completion queue, under locks of its own. ThreadSanitizer
// cannot see those locks (Debian's gRPC is not instrumented), so the tag tells
// it about the hand-over itself. Both do nothing in other builds.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace velorin::server {

// Everything done to object so far happens before what is done after a
// MarkTakenOver of it on another thread.
inline void MarkHandedOver([[maybe_unused]] void* object) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(object);
#endif
}

inline void MarkTakenOver([[maybe_unused]] void* object) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(object);
#endif
}

}  // namespace velorin::server
