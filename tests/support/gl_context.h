#pragma once

#include <gtest/gtest.h>

namespace velorin::test {

// A hidden SDL window with an OpenGL 4.5 core context and GLEW loaded, shared by
// every GPU test of a test program (created on first use, destroyed at exit).
// Tests run under Xvfb with Mesa's llvmpipe.
class GlContextTest : public testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    // Fails the current test when OpenGL reported an error since the last call.
    static void ExpectNoGlError();
};

// One integer of OpenGL state (glGetIntegerv), such as the bound texture.
int GetGlInteger(unsigned int name);

}  // namespace velorin::test
