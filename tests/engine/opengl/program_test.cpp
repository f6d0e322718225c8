/*
 * Tests Program, Shader and the functions that build programs against a real OpenGL context.
 * ProgramTest builds a program from shader files and keeps it in use, so that tests can set
 * uniforms and read them back from OpenGL itself. ProgramBuildTest starts without a program and
 * covers compiling, linking and their failures. Errors are compared by their exact text through
 * ErrorOf, and warnings are read from the shared Logger, so a log check has to follow directly on
 * the call that logs.
 */
#include "engine/opengl/program.h"

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/logger.h"
#include "engine/opengl/create_program.h"
#include "engine/opengl/shader.h"
#include "engine/uniform_wrapper.h"
#include "tests/support/error_of.h"
#include "tests/support/gl_context.h"

namespace vessa::opengl {
namespace {

using velorin::test::ErrorOf;

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

constexpr const char* kVertex = "tests/engine/opengl/shader/uniforms.vert";
constexpr const char* kFragment = "tests/engine/opengl/shader/uniforms.frag";

// This pair declares no uniforms, which gives the tests a program that links but has nothing to
// set.
constexpr const char* kPlainVertex = R"(#version 450 core
layout(location = 0) in vec3 in_position;
void main() { gl_Position = vec4(in_position, 1.0); }
)";
constexpr const char* kPlainFragment = R"(#version 450 core
out vec4 frag_color;
void main() { frag_color = vec4(1.0); }
)";

// Gives the newest lines of the one shared logger, oldest of them first. Anything logged between
// the tested call and this one would shift the result.
std::vector<std::string> LastLogLines(std::uint32_t count) {
    std::vector<std::string> texts;
    for (const LogLine& line : Logger::GetInstance().GetLast(count)) texts.push_back(line.text);
    return texts;
}

// at() throws when nothing has been logged, where operator[] would be undefined.
std::string LastLogLine() {
    return LastLogLines(1).at(0);
}

// The log the driver gives for source, compiled without any of our code.
std::string DriverCompileLog(GLenum type, const std::string& source) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    // The length OpenGL reports counts the closing null, while the number written does not.
    // Resizing to the latter drops the null, so the log compares equal to a plain string.
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, log.data());
    glDeleteShader(shader);
    log.resize(static_cast<std::size_t>(written));
    return log;
}

// Lets a test give shader text inline and still go through CreateProgram, which reads from
// streams.
std::unique_ptr<ProgramInterface> CreateFromText(const std::string& name, const std::string& vertex,
                                                 const std::string& fragment) {
    std::istringstream vertex_stream(vertex);
    std::istringstream fragment_stream(fragment);
    return CreateProgram(name, vertex_stream, fragment_stream);
}

// Each test begins with the uniforms program in use, which the read helpers rely on, since they
// ask OpenGL for the current program.
class ProgramTest : public velorin::test::GlContextTest {
  protected:
    void SetUp() override {
        GlContextTest::SetUp();
        program_ = CreateProgramFromFiles("uniforms", kVertex, kFragment);
        program_->Use();
    }
    // The error check comes last, so an OpenGL error left pending by a test or by UnUse fails that
    // test.
    void TearDown() override {
        program_->UnUse();
        ExpectNoGlError();
    }

    // Values of the program in use, components_each floats per location name.
    static std::vector<float> ReadFloats(const std::vector<std::string>& names,
                                         int components_each) {
        // The program is taken from OpenGL and not from program_, so the values come from
        // whichever program is really in use.
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        std::vector<float> values;
        for (const std::string& name : names) {
            const GLint location = glGetUniformLocation(static_cast<GLuint>(program), name.c_str());
            // A failed check is recorded with the name but does not stop the loop, so the other
            // names are still read.
            EXPECT_NE(location, -1) << name;
            // Sixteen floats hold a mat4, the largest uniform read here. components_each must not
            // go above that.
            float read[16] = {};
            glGetUniformfv(static_cast<GLuint>(program), location, read);
            values.insert(values.end(), read, read + components_each);
        }
        return values;
    }
    static std::vector<std::int32_t> ReadInts(const std::vector<std::string>& names,
                                              int components_each) {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        std::vector<std::int32_t> values;
        for (const std::string& name : names) {
            const GLint location = glGetUniformLocation(static_cast<GLuint>(program), name.c_str());
            EXPECT_NE(location, -1) << name;
            // Room for four integers, so components_each may be at most 4 here, against 16 for
            // floats.
            GLint read[4] = {};
            glGetUniformiv(static_cast<GLuint>(program), location, read);
            values.insert(values.end(), read, read + components_each);
        }
        return values;
    }
    // glm stores matrices column by column, the order in which glGetUniformfv returns them, so the
    // two lists compare directly.
    static std::vector<float> Floats(const glm::mat4& matrix) {
        const float* data = glm::value_ptr(matrix);
        return {data, data + 16};
    }

    std::unique_ptr<ProgramInterface> program_;
};

TEST_F(ProgramTest, DiscoveryListsAndLogsEveryActiveUniform) {
    // A second program is built although the fixture has one, so that its discovery lines are the
    // newest in the log.
    const auto program = CreateProgramFromFiles("uniforms", kVertex, kFragment);
    const std::vector<std::string> names = program->GetUniformNameList();
    ASSERT_EQ(names.size(), 20u);
    // Arrays are reported under their first element.
    EXPECT_THAT(names, testing::IsSupersetOf({"projection", "view", "model", "time_s", "weights[0]",
                                              "triple[0]", "matrix4", "flag"}));

    // The count, then one line per uniform in discovery order.
    const std::vector<std::string> lines =
        LastLogLines(static_cast<std::uint32_t>(names.size() + 1));
    EXPECT_EQ(lines[0], "Uniform [uniforms] count: 20");
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_THAT(lines[i + 1], testing::StartsWith("Uniform: " + names[i] + ", type "));
    }
    // The type is logged as a plain number. The size counts array elements: 4 for weights, 1 for a
    // uniform that is not an array.
    EXPECT_THAT(lines, testing::Contains("Uniform: weights[0], type 5126, size [4]."));
    EXPECT_THAT(lines, testing::Contains("Uniform: matrix4, type 35676, size [1]."));
}

// Discovery lists an array as "weights[0]", and the bare name is accepted as well. Later elements
// are not, although OpenGL has locations for them, as ReadFloats uses.
TEST_F(ProgramTest, HasUniformAcceptsArraysUnderTheirBareName) {
    EXPECT_TRUE(program_->HasUniform("weights"));
    EXPECT_TRUE(program_->HasUniform("weights[0]"));
    EXPECT_TRUE(program_->HasUniform("projection"));
    EXPECT_FALSE(program_->HasUniform("weight"));
    EXPECT_FALSE(program_->HasUniform("weights[1]"));
    EXPECT_FALSE(program_->HasUniform("missing"));
}

TEST_F(ProgramTest, UnknownUniformNameFailsWithItsLocationError) {
    // Looking up an absent name gives location -1 without raising an OpenGL error, hence "no
    // error" at the end.
    const std::string expected = "Could not get a location for uniform [missing] error: no error.";
    EXPECT_EQ(ErrorOf([&] { program_->Uniform("missing", 1.0f); }), expected);
    EXPECT_EQ(ErrorOf([&] { program_->Uniform("missing", glm::mat4(1.0f)); }), expected);
    // The shaped overload fails on the name as well; its two values do fit the shape, so the name
    // is the only cause.
    EXPECT_EQ(ErrorOf([&] {
                  program_->Uniform("missing", std::vector<float>{1, 2}, {2, 1});
              }),
              expected);
    // A failed lookup is not cached as a location: it keeps failing.
    EXPECT_EQ(ErrorOf([&] { program_->Uniform("missing", 2); }), expected);
}

TEST_F(ProgramTest, PlainSettersWriteTheirValues) {
    // Sixteen different values, so a transposed or shifted upload would not compare equal.
    const glm::mat4 matrix = glm::mat4(glm::vec4(1, 2, 3, 4), glm::vec4(5, 6, 7, 8),
                                       glm::vec4(9, 10, 11, 12), glm::vec4(13, 14, 15, 16));
    program_->Uniform("matrix4", matrix);
    program_->Uniform("tint", glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    program_->Uniform("colour", glm::vec3(1.5f, 2.5f, 3.5f));
    program_->Uniform("pair", glm::vec2(-1.0f, 4.0f));
    program_->Uniform("scale", 0.75f);
    program_->Uniform("count", 42);
    // OpenGL has no boolean read of a uniform, so the flag is read back as an integer, 1 or 0.
    program_->Uniform("flag", true);

    EXPECT_EQ(ReadFloats({"matrix4"}, 16), Floats(matrix));
    EXPECT_THAT(ReadFloats({"tint"}, 4), ElementsAre(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_THAT(ReadFloats({"colour"}, 3), ElementsAre(1.5f, 2.5f, 3.5f));
    EXPECT_THAT(ReadFloats({"pair"}, 2), ElementsAre(-1.0f, 4.0f));
    EXPECT_THAT(ReadFloats({"scale"}, 1), ElementsAre(0.75f));
    EXPECT_THAT(ReadInts({"count"}, 1), ElementsAre(42));
    EXPECT_THAT(ReadInts({"flag"}, 1), ElementsAre(1));
    // Clearing the flag after setting it proves that false is written too, and not just left at
    // the default of zero.
    program_->Uniform("flag", false);
    EXPECT_THAT(ReadInts({"flag"}, 1), ElementsAre(0));
}

TEST_F(ProgramTest, VectorListsFillArrays) {
    // The array is set with one call under its bare name, then read element by element, as OpenGL
    // returns one element per location.
    program_->Uniform("tints", std::vector<glm::vec4>{{1, 2, 3, 4}, {5, 6, 7, 8}});
    program_->Uniform("colours", std::vector<glm::vec3>{{1, 2, 3}, {4, 5, 6}});
    program_->Uniform("pairs", std::vector<glm::vec2>{{1, 2}, {3, 4}});
    EXPECT_THAT(ReadFloats({"tints[0]", "tints[1]"}, 4), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_THAT(ReadFloats({"colours[0]", "colours[1]"}, 3), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_THAT(ReadFloats({"pairs[0]", "pairs[1]"}, 2), ElementsAre(1, 2, 3, 4));

    // An empty list only warns, even for a name the shader lacks.
    program_->Uniform("tints", std::vector<glm::vec4>{});
    EXPECT_EQ(LastLogLine(), "Entered a uniform [tints] without size.");
    program_->Uniform("absent", std::vector<glm::vec2>{});
    EXPECT_EQ(LastLogLine(), "Entered a uniform [absent] without size.");
    // The value from the first call is still there, so the empty list wrote nothing.
    EXPECT_THAT(ReadFloats({"tints[0]"}, 4), ElementsAre(1, 2, 3, 4));
}

// One uniform and the shape it is set with. In size, {n, 1} is n scalars, {1, n} a vector of n
// components and {n, n} a square matrix. The number of locations times components_each gives the
// number of values, as in 3 times 1 for triple.
struct FloatShapeCase {
    std::string name;
    glm::uvec2 size;
    std::vector<std::string> locations;
    int components_each;
};

TEST_F(ProgramTest, ShapedFloatValuesMapOntoScalarsArraysVectorsAndMatrices) {
    const std::vector<FloatShapeCase> cases = {
        {"matrix4", {4, 4}, {"matrix4"}, 16},
        {"triple", {3, 1}, {"triple[0]", "triple[1]", "triple[2]"}, 1},
        {"weights", {4, 1}, {"weights[0]", "weights[1]", "weights[2]", "weights[3]"}, 1},
        {"scale", {1, 1}, {"scale"}, 1},
        {"pair", {1, 2}, {"pair"}, 2},
        {"colour", {1, 3}, {"colour"}, 3},
        {"tint", {1, 4}, {"tint"}, 4},
        {"matrix2", {2, 2}, {"matrix2"}, 4},
        {"matrix3", {3, 3}, {"matrix3"}, 9},
    };
    for (const FloatShapeCase& c : cases) {
        // Names the case in a failure message, as all cases share the same lines.
        SCOPED_TRACE(c.name);
        std::vector<float> values;
        // Values run 0.5, 1.5, 2.5 and so on. They are all different and exact in a float, so
        // order matters and equality holds.
        for (std::size_t i = 0; i < c.locations.size() * c.components_each; ++i) {
            values.push_back(static_cast<float>(i) + 0.5f);
        }
        program_->Uniform(c.name, values, c.size);
        EXPECT_EQ(ReadFloats(c.locations, c.components_each), values);
    }
}

TEST_F(ProgramTest, ShapedIntegerValuesMapOntoScalarsArraysAndVectors) {
    // Shape {1, 1} needs one value, so 7 is written and the extra 99 is ignored.
    program_->Uniform("count", std::vector<std::int32_t>{7, 99}, {1, 1});
    program_->Uniform("counts", std::vector<std::int32_t>{-3, 4}, {2, 1});
    program_->Uniform("cell", std::vector<std::int32_t>{1, 2, 3}, {1, 3});
    EXPECT_THAT(ReadInts({"count"}, 1), ElementsAre(7));
    EXPECT_THAT(ReadInts({"counts[0]", "counts[1]"}, 1), ElementsAre(-3, 4));
    EXPECT_THAT(ReadInts({"cell"}, 3), ElementsAre(1, 2, 3));
}

TEST_F(ProgramTest, UnknownShapesAreRefused) {
    // Enough values for {2, 3}, which would take 6, so the refusal there is due to the shape
    // alone.
    const std::vector<float> sixteen(16, 1.0f);
    EXPECT_EQ(ErrorOf([&] {
                  program_->Uniform("matrix4", sixteen, {2, 3});
              }),
              "Unknown size doesn't know that size equivalent: < 2, 3 >.");
    // {5, 5} would need 25 values and there are 16, yet the error is about the shape: it is
    // checked before the count.
    EXPECT_EQ(ErrorOf([&] {
                  program_->Uniform("matrix4", sixteen, {5, 5});
              }),
              "Unknown size doesn't know that size equivalent: < 5, 5 >.");
    EXPECT_EQ(ErrorOf([&] {
                  program_->Uniform("matrix4", sixteen, {0, 4});
              }),
              "Unknown size doesn't know that size equivalent: < 0, 4 >.");
    // There are no integer matrices.
    EXPECT_EQ(ErrorOf([&] {
                  program_->Uniform("cell", std::vector<std::int32_t>(16, 1), {4, 4});
              }),
              "Unknown size doesn't know that size equivalent: < 4, 4 >.");
}

// Shape {0, 0} stands for no shape. Without values it logs a warning and leaves the uniform as it
// was; with values it is an error.
TEST_F(ProgramTest, ShapeZeroOnlyWarnsWhenItHasNoValues) {
    program_->Uniform("scale", 0.5f);
    program_->Uniform("scale", std::vector<float>{}, {0, 0});
    EXPECT_EQ(LastLogLine(), "Entered a uniform [scale] without size.");
    program_->Uniform("count", std::vector<std::int32_t>{}, {0, 0});
    EXPECT_EQ(LastLogLine(), "Entered a uniform [count] without size.");
    EXPECT_THAT(ReadFloats({"scale"}, 1), ElementsAre(0.5f));

    // The number in this message is the count of values, 2 here, not the shape.
    EXPECT_EQ(ErrorOf([&] {
                  program_->Uniform("scale", std::vector<float>{1, 2}, {0, 0});
              }),
              "Unknown size doesn't know that size equivalent: 2");
    EXPECT_EQ(ErrorOf([&] {
                  program_->Uniform("count", std::vector<std::int32_t>{1}, {0, 0});
              }),
              "Unknown size doesn't know that size equivalent: 1");
}

TEST_F(ProgramTest, ShapesWithTooFewValuesAreRefusedBeforeReachingOpenGL) {
    // The count needed is the product of the shape, 4 times 4. One value short is enough to be
    // refused.
    EXPECT_EQ(ErrorOf([&] {
                  program_->Uniform("matrix4", std::vector<float>(15, 1.0f), {4, 4});
              }),
              "Uniform [matrix4] of size < 4, 4 > needs 16 values, got 15.");
    // No values with a real shape is an error, unlike no values with shape {0, 0}, which only
    // warns.
    EXPECT_EQ(ErrorOf([&] {
                  program_->Uniform("scale", std::vector<float>{}, {1, 1});
              }),
              "Uniform [scale] of size < 1, 1 > needs 1 values, got 0.");
    // The same count check holds for integers: 2 times 1 needs two values.
    EXPECT_EQ(ErrorOf([&] {
                  program_->Uniform("counts", std::vector<std::int32_t>{1}, {2, 1});
              }),
              "Uniform [counts] of size < 2, 1 > needs 2 values, got 1.");
}

TEST_F(ProgramTest, UseWithARecordSetsMatricesTimeAndTheNamedValuesTheShaderHas) {
    // The three matrices differ, so a mix-up between projection, view and model would show.
    const glm::mat4 projection = glm::mat4(2.0f);
    const glm::mat4 view = glm::mat4(3.0f);
    glm::mat4 model = glm::mat4(1.0f);
    model[3] = glm::vec4(1, 2, 3, 1);
    UniformWrapper record(projection, view, model, 2.25);
    record.SetFloatValues("weights", {1, 2, 3, 4}, {4, 1});
    // Names the shader lacks are skipped when they come from a record, while the same name passed
    // to Uniform throws.
    record.SetFloatValues("not_in_shader", {1}, {1, 1});
    record.SetIntValues("cell", {4, 5, 6}, {1, 3});
    record.SetIntValues("unused_ints", {1, 2}, {2, 1});

    // With no program current, Use(record) has to make the program current itself, or the reads
    // below would find none.
    program_->UnUse();
    program_->Use(record);

    EXPECT_EQ(ReadFloats({"projection"}, 16), Floats(projection));
    EXPECT_EQ(ReadFloats({"view"}, 16), Floats(view));
    EXPECT_EQ(ReadFloats({"model"}, 16), Floats(model));
    // 2.25 is exact in a float, so the time compares equal without a tolerance.
    EXPECT_THAT(ReadFloats({"time_s"}, 1), ElementsAre(2.25f));
    EXPECT_THAT(ReadFloats({"weights[0]", "weights[1]", "weights[2]", "weights[3]"}, 1),
                ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(ReadInts({"cell"}, 3), ElementsAre(4, 5, 6));
}

// The record always carries matrices and a time, and here also weights. None of them exists in
// this shader, and Use must neither throw nor fail to make the program current.
TEST_F(ProgramTest, UseWithARecordLeavesAProgramWithoutThoseUniformsAlone) {
    auto plain = CreateFromText("plain", kPlainVertex, kPlainFragment);
    EXPECT_TRUE(plain->GetUniformNameList().empty());
    UniformWrapper record(glm::mat4(2.0f), glm::mat4(1.0f), glm::mat4(1.0f), 1.0);
    record.SetFloatValues("weights", {1, 2, 3, 4}, {4, 1});
    plain->Use(record);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<std::uint32_t>(current), dynamic_cast<Program&>(*plain).GetId());
    plain->UnUse();
}

// An id may be in one of the two lists, once. The error names the list that already holds it, so
// it depends on the first add and not on the second.
TEST_F(ProgramTest, ATextureIsNeverBothReadAndWritten) {
    struct Case {
        bool first_is_input;
        bool second_is_input;
        std::string error;
    };
    const std::string input_error = "Texture: [5 is already in input texture ids.";
    const std::string output_error = "Texture: [5] is already in output texture ids.";
    const std::vector<Case> cases = {
        {true, true, input_error},
        {true, false, input_error},
        {false, false, output_error},
        {false, true, output_error},
    };
    for (const Case& c : cases) {
        // A new program for each case, as the id from the first add stays in its list.
        Program program("lists");
        auto add = [&](bool input) {
            input ? program.AddInputTextureId(5) : program.AddOutputTextureId(5);
        };
        add(c.first_is_input);
        EXPECT_EQ(ErrorOf([&] { add(c.second_is_input); }), c.error);
    }
}

// Inputs 3, 1, 2 become 3, 2 when 1 goes, with the rest in place. Removing 42, which is not there,
// changes nothing and does not throw.
TEST_F(ProgramTest, TextureListsKeepInsertionOrderAndRemoveTheFirstOccurrence) {
    Program program("lists");
    program.AddInputTextureId(3);
    program.AddInputTextureId(1);
    program.AddInputTextureId(2);
    program.AddOutputTextureId(9);
    program.AddOutputTextureId(8);
    EXPECT_THAT(program.GetInputTextureIds(), ElementsAre(3, 1, 2));
    program.RemoveInputTextureId(1);
    program.RemoveInputTextureId(42);
    program.RemoveOutputTextureId(9);
    EXPECT_THAT(program.GetInputTextureIds(), ElementsAre(3, 2));
    EXPECT_THAT(program.GetOutputTextureIds(), ElementsAre(8));
    // Once removed, an id may come back on the other side.
    program.AddOutputTextureId(1);
    // 1 was an input before, and it is placed after 8 because new ids go to the end.
    EXPECT_THAT(program.GetOutputTextureIds(), ElementsAre(8, 1));
}

TEST_F(ProgramTest, SceneLinks) {
    Program program("scene");
    // Asking for the scene mesh before one is set throws instead of returning a default id.
    EXPECT_EQ(ErrorOf([&] { program.GetInputSceneMeshId(); }), "Should not be null!");
    program.SetInputSceneMeshId(12);
    EXPECT_EQ(program.GetInputSceneMeshId(), 12);
    program.SetInputSceneRootName("root");
    EXPECT_EQ(program.GetInputSceneRootName(), "root");
    EXPECT_EQ(program.GetName(), "scene");
}

// The OpenGL object exists as soon as Program is constructed. The inner scope ends its life, and
// as the program was never in use the deletion takes effect at once.
TEST_F(ProgramTest, ProgramIsDeletedWithItsObject) {
    std::uint32_t id = 0;
    {
        Program program("short");
        id = program.GetId();
        EXPECT_TRUE(glIsProgram(id));
    }
    EXPECT_FALSE(glIsProgram(id));
}

// Holds no program of its own, so each test controls compiling and linking step by step. TearDown
// requires that no OpenGL error is pending, so a test that raises one depends on the tested code
// to read it.
class ProgramBuildTest : public velorin::test::GlContextTest {
  protected:
    void TearDown() override { ExpectNoGlError(); }

    // Compiles and attaches both stages to program.
    static void Attach(Program& program, Shader& vertex, Shader& fragment,
                       const std::string& vertex_source) {
        // A failed ASSERT in a helper leaves only the helper; the test that called it goes on.
        ASSERT_TRUE(vertex.LoadFromSource(vertex_source)) << vertex.GetErrorMessage();
        ASSERT_TRUE(fragment.LoadFromSource(kPlainFragment)) << fragment.GetErrorMessage();
        program.AttachShader(vertex.GetId());
        program.AttachShader(fragment.GetId());
    }
    // The target is not a valid one, so OpenGL sets its invalid enumerant error, which stays
    // pending until it is read.
    static void RaiseGlError() { glBindBuffer(0x1234, 0); }
};

TEST_F(ProgramBuildTest, ShaderThatDoesNotCompileFailsWithTheDriversLog) {
    const std::string broken_vertex =
        "#version 450 core\nvoid main() { gl_Position = vec4(undeclared); }\n";
    const std::string broken_fragment =
        "#version 450 core\nout vec4 c;\nvoid main() { c = 1.0 +; }\n";
    // The wanted text comes from the driver at run time, as each driver words its errors
    // differently.
    const std::string vertex_log = DriverCompileLog(GL_VERTEX_SHADER, broken_vertex);
    const std::string fragment_log = DriverCompileLog(GL_FRAGMENT_SHADER, broken_fragment);
    // Makes sure the logs say something first, or the comparisons below could pass on two empty
    // strings.
    ASSERT_THAT(vertex_log, HasSubstr("undeclared"));
    ASSERT_FALSE(fragment_log.empty());

    // One stage is broken at a time, so the log has to be that of the failing stage.
    EXPECT_EQ(ErrorOf([&] { CreateFromText("bad", broken_vertex, kPlainFragment); }), vertex_log);
    EXPECT_EQ(ErrorOf([&] { CreateFromText("bad", kPlainVertex, broken_fragment); }), fragment_log);
}

TEST_F(ProgramBuildTest, ShaderKeepsItsObjectOnlyWhenItCompiles) {
    std::uint32_t id = 0;
    {
        Shader shader(GL_FRAGMENT_SHADER);
        ASSERT_TRUE(shader.LoadFromSource(kPlainFragment));
        EXPECT_EQ(shader.GetErrorMessage(), "");
        id = shader.GetId();
        EXPECT_TRUE(glIsShader(id));

        // A failed load does not keep the earlier shader: both the old object and the new one are
        // gone afterwards.
        EXPECT_FALSE(shader.LoadFromSource("#version 450 core\nnot glsl\n"));
        EXPECT_THAT(shader.GetErrorMessage(), HasSubstr("error"));
        EXPECT_FALSE(glIsShader(shader.GetId()));
        // The first shader went when it was replaced.
        EXPECT_FALSE(glIsShader(id));

        // The same Shader can be loaded again after a failure, and its message is cleared.
        ASSERT_TRUE(shader.LoadFromSource(kPlainFragment));
        EXPECT_EQ(shader.GetErrorMessage(), "");
        id = shader.GetId();
    }
    EXPECT_FALSE(glIsShader(id));
}

// Both shaders are attached before linking and neither after it. The link status stays true, since
// a linked program no longer needs its shaders.
TEST_F(ProgramBuildTest, LinkingDetachesTheShaders) {
    Program program("linked");
    Shader vertex(GL_VERTEX_SHADER);
    Shader fragment(GL_FRAGMENT_SHADER);
    Attach(program, vertex, fragment, kPlainVertex);
    GLint attached = 0;
    glGetProgramiv(program.GetId(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);
    program.LinkShader();
    glGetProgramiv(program.GetId(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 0);
    GLint status = GL_FALSE;
    glGetProgramiv(program.GetId(), GL_LINK_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
}

TEST_F(ProgramBuildTest, LinkFailureWithoutGlErrorIsRefusedWithTheLinkLog) {
    // Compiles on its own, but a stage without main cannot link.
    const std::string no_main = "#version 450 core\nvoid helper() {}\n";
    Program program("no_main");
    Shader vertex(GL_VERTEX_SHADER);
    Shader fragment(GL_FRAGMENT_SHADER);
    Attach(program, vertex, fragment, no_main);
    // No OpenGL error is pending here, so the failure has to be found from the link status. The
    // message ends with the driver's log, of which only the word "main" is checked.
    const std::string error = ErrorOf([&] { program.LinkShader(); });
    EXPECT_THAT(error, testing::StartsWith("Failed to link program [no_main]: "));
    EXPECT_THAT(error, HasSubstr("main"));
}

TEST_F(ProgramBuildTest, GlErrorAtLinkTimeFailsOnlyWhenTheLinkFailed) {
    {
        Program program("good");
        Shader vertex(GL_VERTEX_SHADER);
        Shader fragment(GL_FRAGMENT_SHADER);
        Attach(program, vertex, fragment, kPlainVertex);
        // Raised before linking, so that LinkShader finds an error that has nothing to do with the
        // link.
        RaiseGlError();
        program.LinkShader();
        // The link itself worked, so the error is only logged. The count line after it shows that
        // uniform discovery still ran.
        EXPECT_THAT(
            LastLogLines(2),
            ElementsAre("Failed to link program [good], invalid enumerantbut GL_LINK_STATUS "
                        "is GL_TRUE?",
                        "Uniform [good] count: 0"));
    }
    {
        Program program("bad");
        Shader vertex(GL_VERTEX_SHADER);
        Shader fragment(GL_FRAGMENT_SHADER);
        Attach(program, vertex, fragment, "#version 450 core\nvoid helper() {}\n");
        // Now the pending error and a failed link come together, and LinkShader throws. The
        // message names the OpenGL error where the test without one gets the link log.
        RaiseGlError();
        EXPECT_EQ(ErrorOf([&] { program.LinkShader(); }),
                  "Failed to link program [bad], invalid enumerantand GL_LINK_STATUS is GL_FALSE!");
    }
}

}  // namespace
}  // namespace vessa::opengl
