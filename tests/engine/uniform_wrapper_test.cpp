/*
 * Checks that UniformWrapper gives back what it was given: three matrices and a time at
 * construction, then float and integer values stored under names, each entry with a size. Every
 * test builds its own wrapper, so nothing carries over between them. Failed lookups are compared
 * by the text of the exception, which OutOfRangeOf turns into a string.
 */
#include "engine/uniform_wrapper.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace vessa {
namespace {

// Catches std::out_of_range alone, so an exception of another type leaves the helper and fails the
// test. If nothing is thrown, the placeholder comes back and differs from the expected text, so a
// missing throw fails too.
template <typename Call>
std::string OutOfRangeOf(Call&& call) {
    try {
        call();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(UniformWrapperTest, HoldsTheFramesMatricesAndTime) {
    const glm::mat4 projection = glm::perspective(1.0f, 1.5f, 0.1f, 10.0f);
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, -5.0f});
    const glm::mat4 model = glm::scale(glm::mat4(1.0f), {2.0f, 2.0f, 2.0f});
    const UniformWrapper uniform(projection, view, model, 12.25);
    EXPECT_EQ(uniform.GetProjection(), projection);
    EXPECT_EQ(uniform.GetView(), view);
    EXPECT_EQ(uniform.GetModel(), model);
    EXPECT_EQ(uniform.GetTime(), 12.25);

    const UniformWrapper screen;
    EXPECT_EQ(screen.GetProjection(), glm::mat4(1.0f));
    EXPECT_EQ(screen.GetView(), glm::mat4(1.0f));
    EXPECT_EQ(screen.GetModel(), glm::mat4(1.0f));
    EXPECT_EQ(screen.GetTime(), 0.0);
    EXPECT_TRUE(screen.GetFloatNames().empty());
    EXPECT_TRUE(screen.GetIntNames().empty());
}

TEST(UniformWrapperTest, NamesComeInAscendingOrder) {
    UniformWrapper uniform;
    uniform.SetFloatValues("b", {1.0f}, {1, 1});
    uniform.SetFloatValues("a", {2.0f}, {1, 1});
    // Upper case sorts before lower case because the order goes by character code: 'B' is 66, 'a'
    // is 97. The names are set as b, a, B, so neither insertion order nor a case-blind sort would
    // pass.
    uniform.SetFloatValues("B", {3.0f}, {1, 1});
    uniform.SetIntValues("z", {1}, {1, 1});
    uniform.SetIntValues("m", {2}, {1, 1});
    EXPECT_EQ(uniform.GetFloatNames(), (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_EQ(uniform.GetIntNames(), (std::vector<std::string>{"m", "z"}));
}

TEST(UniformWrapperTest, SettingANameAgainReplacesValuesAndSize) {
    UniformWrapper uniform;
    uniform.SetFloatValues("colour", {1.0f, 2.0f, 3.0f, 4.0f}, {4, 1});
    uniform.SetFloatValues("colour", {0.5f, 0.25f, 0.125f}, {1, 3});
    EXPECT_EQ(uniform.GetFloatNames(), std::vector<std::string>{"colour"});
    EXPECT_EQ(uniform.GetFloatValues("colour"), (std::vector<float>{0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(uniform.GetFloatSize("colour"), glm::uvec2(1, 3));

    uniform.SetIntValues("ids", {1, 2}, {2, 1});
    // An empty value list with size (0, 0) is still an entry: the name stays listed and its
    // getters return the empty data instead of throwing.
    uniform.SetIntValues("ids", {}, {0, 0});
    EXPECT_EQ(uniform.GetIntNames(), std::vector<std::string>{"ids"});
    EXPECT_TRUE(uniform.GetIntValues("ids").empty());
    EXPECT_EQ(uniform.GetIntSize("ids"), glm::uvec2(0, 0));
}

TEST(UniformWrapperTest, UnknownNamesRaiseOutOfRange) {
    UniformWrapper uniform;
    // A float entry does not make an integer entry of the same name, and back.
    uniform.SetFloatValues("f", {1.0f}, {1, 1});
    uniform.SetIntValues("i", {1}, {1, 1});
    const std::string expected = "invalid map<K, T> key";
    EXPECT_EQ(OutOfRangeOf([&] { uniform.GetFloatSize("never"); }), expected);
    EXPECT_EQ(OutOfRangeOf([&] { uniform.GetFloatValues("i"); }), expected);
    EXPECT_EQ(OutOfRangeOf([&] { uniform.GetIntValues("f"); }), expected);
    EXPECT_EQ(OutOfRangeOf([&] { uniform.GetIntSize("f"); }), expected);
}

}  // namespace
}  // namespace vessa
