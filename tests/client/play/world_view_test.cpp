// The client level's world view on a real OpenGL context: the level builds, and
// a small scene set through the play state's uniform writers shows the sky, the
// character, the food and the ground sphere where they are.

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/play/control_step.h"
#include "client/play/follow_camera.h"
#include "client/play/world_view.h"
#include "engine/file.h"
#include "engine/level_builder.h"
#include "engine/logger.h"
#include "engine/opengl/device.h"
#include "engine/opengl/program.h"
#include "engine/opengl/texture.h"
#include "engine/texture_interface.h"
#include "rules/vector_math.h"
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
// at it with up +y; blue food 8 to its right (the screen's right is up x
// forward, here -x); the top of a green ground sphere (radius 100) 10 below.
const CameraView kCamera = {{0.0f, 0.0f, 25.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
const glm::vec3 kFoodCentre = {-8.0f, 0.0f, 0.0f};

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
    // given) on a device of kSize and draws the spheres once, seen by camera,
    // at scale of the texture's size.
    void Draw(const vessa::proto::Size* world_size = nullptr, const Spheres& spheres = Scene(),
              const CameraView& camera = kCamera, double scale = 1.0) {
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
        SphereUniforms().Set(program, spheres, vessa::Logger::GetInstance());
        SetCameraUniforms(program, camera);
        drawn_ = SetWorldResolution(program, device_->GetLevel(), device_->GetSize(), scale);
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

    // The pixel at a fraction of the drawn picture's width and height, from its
    // top left (the picture is the texture's lower-left part that was drawn).
    Rgb At(double x, double y_from_top) const {
        const auto column = static_cast<std::size_t>(x * (drawn_.x - 1) + 0.5);
        const auto row = static_cast<std::size_t>((1.0 - y_from_top) * (drawn_.y - 1) + 0.5);
        const std::size_t i = (row * picture_size_.x + column) * 4;
        return {pixels_.at(i), pixels_.at(i + 1), pixels_.at(i + 2)};
    }

    // Where a point in front of the camera lands, as fractions from the top left:
    // a pinhole camera with the level's field of view whose screen's right is
    // up x forward.
    static glm::dvec2 Project(const glm::vec3& point, const CameraView& camera = kCamera) {
        const glm::dvec3 forward = glm::normalize(glm::dvec3(camera.target - camera.position));
        const glm::dvec3 right = glm::normalize(glm::cross(glm::dvec3(camera.up), forward));
        const glm::dvec3 up = glm::cross(forward, right);
        const glm::dvec3 relative = glm::dvec3(point) - glm::dvec3(camera.position);
        const double depth = glm::dot(relative, forward);
        const double tan_half = std::tan(kFovDegrees / 2.0 * 3.14159265358979 / 180.0);
        const double aspect = static_cast<double>(kSize.x) / kSize.y;
        const double x = glm::dot(relative, right) / (depth * tan_half * aspect);
        const double y = glm::dot(relative, up) / (depth * tan_half);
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

    // The middle of the pixels of a colour (as fractions from the top left);
    // fails when there are none.
    glm::dvec2 CentreOf(const std::function<bool(const Rgb&)>& is_colour) const {
        glm::dvec2 sum(0.0);
        int count = 0;
        for (std::size_t row = 0; row < drawn_.y; ++row) {
            for (std::size_t column = 0; column < drawn_.x; ++column) {
                const double x = static_cast<double>(column) / (drawn_.x - 1);
                const double y = 1.0 - static_cast<double>(row) / (drawn_.y - 1);
                if (!is_colour(At(x, y))) continue;
                sum += glm::dvec2(x, y);
                ++count;
            }
        }
        EXPECT_GT(count, 0) << "the colour is nowhere in the picture";
        return count > 0 ? sum / static_cast<double>(count) : glm::dvec2(-1.0);
    }

    std::unique_ptr<vessa::opengl::Device> device_;
    glm::uvec2 picture_size_{0, 0};
    glm::uvec2 drawn_{0, 0};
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

// At a lower resolution the texture keeps its size: the whole picture is
// drawn into its lower-left part, which becomes the part it shows.
TEST_F(WorldViewTest, ALowerResolutionDrawsTheWholePictureIntoThePartShown) {
    Draw(nullptr, Scene(), kCamera, 0.5);
    ASSERT_EQ(picture_size_, kSize);
    EXPECT_EQ(drawn_, kSize / 2u);
    const auto& world = dynamic_cast<const vessa::opengl::Texture&>(
        device_->GetLevel().GetTextureFromId(device_->GetLevel().GetDefaultTextureId()));
    EXPECT_EQ(world.GetShownRegion(), glm::vec2(0.5f, 0.5f));
    ExpectTheScene();

    // Back at the full size, the whole texture again.
    Draw(nullptr, Scene(), kCamera, 1.0);
    EXPECT_EQ(drawn_, kSize);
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

// The player's own view, as the play state makes it: the character standing on
// a planet, the camera the play state computes for it, and magenta food a few
// steps to the side the D key walks it to. The food shows right of the centre;
// after a rightward mouse move (the camera turns right) it moves left.
TEST_F(WorldViewTest, TheDKeyAndARightwardMouseGoToTheScreensRight) {
    constexpr char kName[] = "me";
    proto::Character own;
    own.set_name(kName);
    own.set_status_enum(proto::STATUS_ON_GROUND);
    own.mutable_physic()->set_mass(10.0);
    own.mutable_physic()->set_radius(2.0);
    *own.mutable_physic()->mutable_position() = MakeVector3(0, 102, 0);
    *own.mutable_normal() = MakeVector3(0, 1, 0);

    float yaw = 0.0f;
    float pitch = -20.0f;
    float distance = 5.0f;
    glm::vec3 forward(0.0f);
    glm::vec3 move_direction(0.0f);
    float last_wheel = 0.0f;
    const auto camera_at = [&](glm::vec2 mouse) {
        return UpdateCamera(own, mouse, 0.0f,
                            {yaw, pitch, distance, forward, move_direction, last_wheel},
                            [] { return glm::vec3(0.3f, 0.0f, -1.0f); });
    };
    camera_at({0.0f, 0.0f});  // a new play state's first frame picks the forward
    const CameraView before = camera_at({0.0f, 0.0f});

    // One control step with D held, 0.1 s after the previous one.
    WorldSimulator world;
    proto::PlayerParameter rules;
    rules.set_horizontal_speed(5.0);
    rules.set_friction(1.0);
    world.SetPlayerParameter(rules);
    world.SetOwnName(kName);
    world.Update({}, {own}, 0.0);
    InputAcquisition input;
    input.KeyPressed('d', 0.0);
    double now = 100.0;
    StepClock clock([&now] { return now; });
    clock.Next();
    now += 0.1;
    ControlOwnCharacter(own, input, move_direction, world, clock, vessa::Logger::GetInstance());
    const proto::Vector3 walk = Normalize(world.GetCharacter(kName).physic().position_dt());
    const proto::Vector3 food = own.physic().position() + walk * 6.0;
    // Far ahead, where the camera looks: an orbiting camera turns it across
    // the screen, while what is near the character barely moves.
    const glm::vec3 ahead = glm::vec3(0.0f, 104.0f, 0.0f) + glm::normalize(move_direction) * 30.0f;

    Spheres spheres;
    spheres.positions = {{0.0f, 0.0f, 0.0f, 100.0f},
                         {static_cast<float>(food.x()), static_cast<float>(food.y()),
                          static_cast<float>(food.z()), 1.0f},
                         {ahead, 2.0f},
                         {0.0f, 102.0f, 0.0f, 2.0f}};
    spheres.colors = {{0.2f, 0.8f, 0.2f, 1.0f},
                      {1.0f, 0.0f, 1.0f, 1.0f},
                      {1.0f, 1.0f, 0.0f, 1.0f},
                      {1.0f, 0.1f, 0.1f, 2.0f}};
    const auto magenta = [](const Rgb& c) { return c.r > 120 && c.b > 120 && c.g < c.r / 2; };
    const auto yellow = [](const Rgb& c) { return c.r > 150 && c.g > 150 && c.b < c.r / 3; };

    Draw(nullptr, spheres, before);
    const glm::dvec2 beside_before = CentreOf(magenta);
    const glm::dvec2 ahead_before = CentreOf(yellow);
    EXPECT_GT(beside_before.x, 0.55);
    EXPECT_NEAR(ahead_before.x, 0.5, 0.03);

    const CameraView after = camera_at({50.0f, 0.0f});
    Draw(nullptr, spheres, after);
    EXPECT_LT(CentreOf(magenta).x, beside_before.x);
    EXPECT_LT(CentreOf(yellow).x, ahead_before.x - 0.1);
}

}  // namespace
}  // namespace velorin
