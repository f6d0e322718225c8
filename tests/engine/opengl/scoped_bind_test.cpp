#include "engine/opengl/scoped_bind.h"

#include <string>

#include <gtest/gtest.h>

namespace vessa::opengl {
namespace {

// Records the calls that reach the object, honouring the lock like a GPU object.
class RecordingBind : public BindInterface {
  public:
    virtual ~RecordingBind() = default;
    void Bind(std::uint32_t slot) const override {
        if (!locked_) calls_ += "bind" + std::to_string(slot) + " ";
    }
    void UnBind() const override {
        if (!locked_) calls_ += "unbind ";
    }
    void LockBind() override { locked_ = true; }
    void UnlockBind() override { locked_ = false; }
    std::uint32_t GetId() const override { return 7; }

    mutable std::string calls_;
    bool locked_ = false;
};

TEST(ScopedBindTest, InnerBindingsLeaveTheScopeAlone) {
    RecordingBind object;
    {
        ScopedBind outer(object, 3);
        EXPECT_TRUE(object.locked_);
        // What an object's own setter does around its work.
        object.Bind(0);
        object.UnBind();
    }
    EXPECT_FALSE(object.locked_);
    EXPECT_EQ(object.calls_, "bind3 unbind ");
}

}  // namespace
}  // namespace vessa::opengl
