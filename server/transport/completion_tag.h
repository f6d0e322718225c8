#pragma once

#include "server/transport/thread_handoff.h"

namespace velorin::server {

// What the server's completion queues hand back: every asynchronous operation
// is started with one of these as its tag, and the thread that takes it off
// the queue completes it.
class CompletionTag {
  public:
    // ok: whether the operation succeeded (false: the call is over, or the
    // server is shutting down).
    virtual void Complete(bool ok) = 0;

  protected:
    ~CompletionTag() = default;
};

// A tag that calls one member function of its owner; an object with several
// operations in flight at once has one of these per operation.
template <typename Owner, void (Owner::*Method)(bool)>
class MemberTag final : public CompletionTag {
  public:
    explicit MemberTag(Owner* owner) : owner_(owner) {}
    // The tag to start the operation with: what the owner did so far is seen by
    // the thread that completes it.
    void* Hand() {
        MarkHandedOver(owner_);
        return this;
    }
    void Complete(bool ok) override {
        MarkTakenOver(owner_);
        (owner_->*Method)(ok);
    }

  private:
    Owner* owner_;
};

}  // namespace velorin::server
