/*
 * Builds OpenGL programs from shader files on disk, either from one name that stands for a pair or
 * from two explicit paths. Each test writes its files into a temporary folder and makes that
 * folder, or one below it, the working directory, because the relative paths are resolved from
 * there. The resulting program is then judged by its name and uniforms, or the failure by its
 * message.
 */
#include "engine/opengl/create_program.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace vessa::opengl {
namespace {

using velorin::test::ScopedWorkingDirectory;
using velorin::test::TempDir;

constexpr const char* kVertex = R"(#version 450 core
layout(location = 0) in vec3 in_position;
uniform mat4 model;
void main() { gl_Position = model * vec4(in_position, 1.0); }
)";
// tint must be used in main, because a linker may drop an unused uniform and the program would not
// list it.
constexpr const char* kFragment = R"(#version 450 core
uniform vec4 tint;
out vec4 frag_color;
void main() { frag_color = tint; }
)";

class CreateProgramTest : public velorin::test::GlContextTest {
  protected:
    void TearDown() override { ExpectNoGlError(); }
};

TEST_F(CreateProgramTest, FromFileReadsTheShaderPairUnderTheAssetFolder) {
    TempDir dir;
    dir.WriteFile("asset/shader/opengl/tinted.vert", kVertex);
    dir.WriteFile("asset/shader/opengl/tinted.frag", kFragment);
    // Files are searched from the working directory upwards.
    std::filesystem::create_directories(dir.Path() / "run" / "here");
    // Declared after dir, so it is destroyed before the temporary folder.
    ScopedWorkingDirectory cwd(dir.Path() / "run" / "here");

    const auto program = CreateProgramFromFile("tinted");
    EXPECT_EQ(program->GetName(), "tinted");
    EXPECT_THAT(program->GetUniformNameList(), testing::UnorderedElementsAre("model", "tint"));
}

TEST_F(CreateProgramTest, MissingShaderFileFailsWithTheSearchError) {
    TempDir dir;
    // Only the vertex shader is written, so the error names the missing .frag file.
    dir.WriteFile("asset/shader/opengl/half.vert", kVertex);
    ScopedWorkingDirectory cwd(dir.Path());
    try {
        CreateProgramFromFile("half");
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Could not find any element: [asset/shader/opengl/half.frag].");
    }
}

TEST_F(CreateProgramTest, FromFilesTakesAnyPairOfPaths) {
    TempDir dir;
    dir.WriteFile("a/one.glsl", kVertex);
    dir.WriteFile("b/two.glsl", kFragment);
    ScopedWorkingDirectory cwd(dir.Path());
    const auto program = CreateProgramFromFiles("pair", "a/one.glsl", "b/two.glsl");
    EXPECT_EQ(program->GetName(), "pair");
    // tint occurs only in the fragment source, so the second file was linked in as well.
    EXPECT_TRUE(program->HasUniform("tint"));
}

}  // namespace
}  // namespace vessa::opengl
