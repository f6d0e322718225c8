#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/play/world_view.h"
#include "engine/logger.h"
#include "tests/client/test_log.h"
#include "tests/engine/fake_level_objects.h"

namespace velorin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Keeps the last value written to each uniform.
class RecordingProgram : public vessa::test::FakeProgram {
  public:
    RecordingProgram() : FakeProgram("RayMarchingProgram") {}
    using FakeProgram::Uniform;
    void Uniform(const std::string& name, int value) override { ints[name] = value; }
    void Uniform(const std::string& name, const std::vector<glm::vec4>& values) override {
        vec4s[name] = values;
    }
    void Uniform(const std::string& name, const glm::vec3& value) override { vec3s[name] = value; }

    std::map<std::string, int> ints;
    std::map<std::string, std::vector<glm::vec4>> vec4s;
    std::map<std::string, glm::vec3> vec3s;
};

glm::vec4 Food(float x) {
    return {x, 0.0f, 0.0f, 1.0f};
}

// Spheres with positions given and colours telling their kind; entry i's colour
// has red i so that the two lists can be matched.
Spheres MakeSpheres(const std::vector<glm::vec4>& positions, const std::vector<float>& kinds) {
    Spheres spheres;
    spheres.positions = positions;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        spheres.colors.push_back({static_cast<float>(i), 0.5f, 0.5f, kinds[i]});
    }
    return spheres;
}

TEST(SphereUniformsTest, WritesEveryVisibleSphereWithinTheCapacity) {
    const Spheres spheres =
        MakeSpheres({{0, -110, 0, 100}, Food(3.0f), {0, 0, 0, 2}}, {1.0f, 1.0f, 2.0f});
    RecordingProgram program;
    const test::LogMark log;
    SphereUniforms(3).Set(program, spheres, vessa::Logger::GetInstance());
    EXPECT_EQ(program.ints.at("sphere_size"), 3);
    EXPECT_EQ(program.vec4s.at("sphere_pos"), spheres.positions);
    EXPECT_EQ(program.vec4s.at("sphere_col"), spheres.colors);
    EXPECT_THAT(log.Lines(), IsEmpty());
}

// With nothing to draw only the count is written: an empty array upload would
// log a warning at every frame.
TEST(SphereUniformsTest, NoSphereWritesOnlyTheCount) {
    RecordingProgram program;
    const test::LogMark log;
    SphereUniforms().Set(program, {}, vessa::Logger::GetInstance());
    EXPECT_EQ(program.ints.at("sphere_size"), 0);
    EXPECT_THAT(program.vec4s, IsEmpty());
    EXPECT_THAT(log.Lines(), IsEmpty());
}

// Over the capacity (4 here) the characters and ground spheres are kept, then
// the food in world order fills the rest; the overflow is logged the first
// time only, however many frames it lasts.
TEST(SphereUniformsTest, OverTheCapacityKeepsCharactersAndGroundAndLogsOnce) {
    const glm::vec4 ground = {0, -110, 0, 100};
    const glm::vec4 bot = {5, 0, 0, 2};
    const glm::vec4 me = {0, 0, 0, 2};
    const Spheres spheres = MakeSpheres({Food(1), Food(2), ground, Food(4), Food(5), bot, me},
                                        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 2.0f});
    RecordingProgram program;
    SphereUniforms uniforms(4);
    const test::LogMark log;
    for (int frame = 0; frame < 3; ++frame) {
        uniforms.Set(program, spheres, vessa::Logger::GetInstance());
        EXPECT_EQ(program.ints.at("sphere_size"), 4);
        EXPECT_THAT(program.vec4s.at("sphere_pos"), ElementsAre(Food(1), ground, bot, me));
        EXPECT_THAT(program.vec4s.at("sphere_col"),
                    ElementsAre(spheres.colors[0], spheres.colors[2], spheres.colors[5],
                                spheres.colors[6]));
    }
    EXPECT_EQ(log.Count("7 spheres are visible but the world view draws at most 4; the other "
                        "food is left out."),
              1u);
    EXPECT_EQ(log.Lines().size(), 1u);
}

// The play state's writer draws at most 1,024 spheres, the first 1,024 of a
// world of food.
TEST(SphereUniformsTest, ThePlayStateDrawsAtMost1024Spheres) {
    Spheres spheres;
    for (int i = 0; i < 1025; ++i) {
        spheres.positions.push_back(Food(static_cast<float>(i)));
        spheres.colors.push_back({1.0f, 1.0f, 1.0f, 1.0f});
    }
    RecordingProgram program;
    SetSphereUniforms(program, spheres);
    EXPECT_EQ(program.ints.at("sphere_size"), 1024);
    ASSERT_EQ(program.vec4s.at("sphere_pos").size(), 1024u);
    EXPECT_EQ(program.vec4s.at("sphere_pos").back(), Food(1023.0f));
}

TEST(CameraUniformsTest, WritesPositionUpAndTarget) {
    RecordingProgram program;
    SetCameraUniforms(program, {{1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, {4.0f, 5.0f, 6.0f}});
    EXPECT_EQ(program.vec3s.at("camera_pos"), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(program.vec3s.at("camera_up"), glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(program.vec3s.at("camera_target"), glm::vec3(4.0f, 5.0f, 6.0f));
}

}  // namespace
}  // namespace velorin
