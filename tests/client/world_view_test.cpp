// The client level's world view on a real OpenGL context: the level builds, and
// a small scene set through the play state's uniform writers shows the sky, the
// character, the food and the ground sphere where they are.

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/world_view.h"
#include "engine/file.h"
#include "engine/level_builder.h"
#include "engine/logger.h"
#include "engine/opengl/device.h"
#include "engine/opengl/program.h"
#include "engine/texture_interface.h"
#include "tests/support/gl_context.h"

namespace velorin {
namespace {

constexpr char kLevelFile[] = "asset/json/velorin_client.json";
// A 16:9 device, like the full screens the game runs on.
constexpr glm::uvec2 kSize = {160, 90};
// The level camera's vertical field of view.
constexpr double kFovDegrees = 50.0;

struct Rgb {
    int r;
    int g;
    int b;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The scene: the camera 25 in front of a red character at the origin, looking
// at it with up +y; blue food 8 to its right; the top of a green ground sphere
// (radius 100) 10 below.
const glm::vec3 kCameraPosition = {0.0f, 0.0f, 25.0f};
const glm::vec3 kFoodCentre = {8.0f, 0.0f, 0.0f};

Spheres Scene() {
    Spheres spheres;
    spheres.positions = {
        {0.0f, -110.0f, 0.0f, 100.0f}, {kFoodCentre, 1.5f}, {0.0f, 0.0f, 0.0f, 3.0f}};
    spheres.colors = {{0.2f, 0.8f, 0.2f, 1.0f}, {0.1f, 0.2f, 1.0f, 1.0f}, {1.0f, 0.1f, 0.1f, 2.0f}};
    return spheres;
}

class WorldViewTest : public test::GlContextTest {
  protected:
    void TearDown() override { ExpectNoGlError(); }

    // Builds the client level (with the world texture's size changed when
    // given) on a device of kSize and draws the scene once.
    void Draw(const vessa::proto::Size* world_size = nullptr) {
        auto level = vessa::file::LoadProtoFromJsonFile<vessa::proto::Level>(
            vessa::file::FindFile(kLevelFile));
        if (world_size != nullptr) {
            for (auto& texture : *level.mutable_textures()) {
                if (texture.name() == level.default_texture_name()) {
                    *texture.mutable_size() = *world_size;
                }
            }
        }
        device_ = std::make_unique<vessa::opengl::Device>(SDL_GL_GetCurrentContext(), kSize);
        device_->Startup(vessa::proto::BuildLevel(kSize, level));
        auto& program = Program();
        program.Use();
        SphereUniforms().Set(program, Scene(), vessa::Logger::GetInstance());
        SetCameraUniforms(program, {kCameraPosition, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
        SetRenderScaleUniform(program, device_->GetLevel(), device_->GetSize());
        program.UnUse();
        device_->Display(0.0);
        auto& level_object = device_->GetLevel();
        const auto& world = level_object.GetTextureFromId(level_object.GetDefaultTextureId());
        picture_size_ = world.GetSize();
        pixels_ = world.GetPixelsByte();
    }

    vessa::ProgramInterface& Program() {
        auto& level = device_->GetLevel();
        return level.GetProgramFromId(level.GetIdFromName(kWorldViewProgramName));
    }

    // The pixel at a fraction of the picture's width and height, from its top left.
    Rgb At(double x, double y_from_top) const {
        const auto column = static_cast<std::size_t>(x * (picture_size_.x - 1) + 0.5);
        const auto row = static_cast<std::size_t>((1.0 - y_from_top) * (picture_size_.y - 1) + 0.5);
        const std::size_t i = (row * picture_size_.x + column) * 4;
        return {pixels_.at(i), pixels_.at(i + 1), pixels_.at(i + 2)};
    }

    // Where a point in front of the camera lands, as fractions from the top left:
    // a pinhole camera looking down -z with the level's field of view.
    static glm::dvec2 Project(const glm::vec3& point) {
        const glm::dvec3 relative = glm::dvec3(point) - glm::dvec3(kCameraPosition);
        const double tan_half = std::tan(kFovDegrees / 2.0 * 3.14159265358979 / 180.0);
        const double aspect = static_cast<double>(kSize.x) / kSize.y;
        const double x = relative.x / (-relative.z * tan_half * aspect);
        const double y = relative.y / (-relative.z * tan_half);
        return {(x + 1.0) / 2.0, (1.0 - y) / 2.0};
    }

    void ExpectTheScene() const {
        const glm::dvec2 character = Project({0.0f, 0.0f, 0.0f});
        const glm::dvec2 food = Project(kFoodCentre);
        const Rgb red = At(character.x, character.y);
        EXPECT_GT(red.r, 120) << red;
        EXPECT_GT(red.r, 2 * red.g) << red;
        EXPECT_GT(red.r, 2 * red.b) << red;
        const Rgb blue = At(food.x, food.y);
        EXPECT_GT(blue.b, blue.r + 60) << blue;
        EXPECT_GT(blue.b, blue.g + 30) << blue;
        // The bottom rows look down onto the ground sphere.
        for (const double x : {0.1, 0.5, 0.9}) {
            const Rgb ground = At(x, 0.97);
            EXPECT_GT(ground.g, ground.r + 20) << ground << " at " << x;
            EXPECT_GT(ground.g, ground.b + 20) << ground << " at " << x;
        }
        // The top corners are open sky: bright and blue.
        for (const double x : {0.03, 0.97}) {
            const Rgb sky = At(x, 0.03);
            EXPECT_GT(sky.b, sky.r + 30) << sky << " at " << x;
            EXPECT_GE(sky.b, sky.g) << sky << " at " << x;
            EXPECT_GT(sky.b, 150) << sky << " at " << x;
        }
    }

    std::unique_ptr<vessa::opengl::Device> device_;
    glm::uvec2 picture_size_{0, 0};
    std::vector<std::uint8_t> pixels_;
};

TEST_F(WorldViewTest, ShowsTheSkyTheCharacterTheFoodAndTheGround) {
    Draw();
    ASSERT_EQ(picture_size_, kSize);
    ExpectTheScene();
}

// A world texture half the window's size (the render scale for slow graphics)
// holds the whole picture, not its lower left quarter.
TEST_F(WorldViewTest, AHalfSizeWorldTextureHoldsTheWholePicture) {
    vessa::proto::Size half;
    half.set_x(-2);
    half.set_y(-2);
    Draw(&half);
    ASSERT_EQ(picture_size_, kSize / 2u);
    ExpectTheScene();
}

// The shader's arrays hold as many spheres as the client sends at most.
TEST_F(WorldViewTest, TheShaderHoldsTheClientsCapacity) {
    Draw();
    const auto& program = dynamic_cast<vessa::opengl::Program&>(Program());
    GLint count = 0;
    glGetProgramiv(program.GetId(), GL_ACTIVE_UNIFORMS, &count);
    std::vector<std::string> arrays;
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program.GetId(), static_cast<GLuint>(i), sizeof(name), nullptr, &size,
                           &type, name);
        if (std::string(name) == "sphere_pos[0]" || std::string(name) == "sphere_col[0]") {
            EXPECT_EQ(size, static_cast<GLint>(kSphereCapacity)) << name;
            EXPECT_EQ(type, static_cast<GLenum>(GL_FLOAT_VEC4)) << name;
            arrays.push_back(name);
        }
    }
    EXPECT_EQ(arrays.size(), 2u);
}

}  // namespace
}  // namespace velorin
