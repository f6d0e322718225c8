// The play state's world resolution on the client level and a real OpenGL
// context, timed by a clock of the test's own.

#include "client/play/world_resolution.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "client/play/world_view.h"
#include "engine/file.h"
#include "engine/level_builder.h"
#include "engine/opengl/device.h"
#include "engine/opengl/texture.h"
#include "tests/support/case_name.h"
#include "tests/support/gl_context.h"

namespace velorin {
namespace {

constexpr glm::uvec2 kSize = {160, 90};

proto::ClientParameter Settings(double target, double least) {
    proto::ClientParameter parameter;
    parameter.mutable_dynamic_resolution()->set_target_frames_per_second(target);
    parameter.mutable_dynamic_resolution()->set_least_pixel_fraction(least);
    return parameter;
}

class WorldResolutionTest : public test::GlContextTest {
  protected:
    void SetUp() override {
        GlContextTest::SetUp();
        device_ = std::make_unique<vessa::opengl::Device>(SDL_GL_GetCurrentContext(), kSize);
        device_->Startup(vessa::proto::BuildLevel(
            kSize, vessa::file::LoadProtoFromJsonFile<vessa::proto::Level>(
                       vessa::file::FindFile("asset/json/velorin_client.json"))));
    }

    void TearDown() override { ExpectNoGlError(); }

    void Make(const proto::ClientParameter& parameter) {
        resolution_ = std::make_unique<WorldResolution>(parameter, [this] { return now_; });
    }

    vessa::ProgramInterface& Program() {
        auto& level = device_->GetLevel();
        return level.GetProgramFromId(level.GetIdFromName(kWorldViewProgramName));
    }

    // A frame that began seconds after the one before.
    WorldResolutionShown Frame(double seconds) {
        now_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
        Program().Use();
        const WorldResolutionShown shown =
            resolution_->Apply(Program(), device_->GetLevel(), kSize);
        Program().UnUse();
        return shown;
    }
    WorldResolutionShown Frames(int count, double seconds) {
        WorldResolutionShown shown;
        for (int frame = 0; frame < count; ++frame) shown = Frame(seconds);
        return shown;
    }
    // Frames of a machine that takes full_size_seconds to draw every pixel,
    // and less in proportion to the pixels drawn.
    WorldResolutionShown SlowFrames(int count, double full_size_seconds) {
        WorldResolutionShown shown;
        for (int frame = 0; frame < count; ++frame) {
            const glm::vec2 region = ShownRegion();
            shown = Frame(full_size_seconds * region.x * region.y);
        }
        return shown;
    }

    glm::vec2 ShownRegion() {
        auto& level = device_->GetLevel();
        return dynamic_cast<vessa::opengl::Texture&>(
                   level.GetTextureFromId(level.GetDefaultTextureId()))
            .GetShownRegion();
    }

    std::unique_ptr<vessa::opengl::Device> device_;
    std::chrono::steady_clock::time_point now_{};
    std::unique_ptr<WorldResolution> resolution_;
};

TEST_F(WorldResolutionTest, TheFirstFrameIsNotMeasured) {
    Make(Settings(30.0, 0.0625));
    const WorldResolutionShown first = Frame(100.0);
    EXPECT_EQ(first.percent, 100);
    EXPECT_EQ(first.frames_per_second, 0);
    EXPECT_EQ(ShownRegion(), glm::vec2(1.0f, 1.0f));
}

TEST_F(WorldResolutionTest, FastFramesDrawEveryPixelOfTheWindow) {
    Make(Settings(30.0, 0.0625));
    const WorldResolutionShown shown = Frames(200, 0.01);
    EXPECT_EQ(shown.percent, 100);
    EXPECT_EQ(shown.frames_per_second, 100);
}

struct FloorCase {
    std::string name;
    proto::ClientParameter parameter;
    // The percent of the window's width slow frames end at.
    int percent;
    friend void PrintTo(const FloorCase& c, std::ostream* os) { *os << c.name; }
};

class WorldResolutionFloorTest : public WorldResolutionTest,
                                 public testing::WithParamInterface<FloorCase> {};

INSTANTIATE_TEST_SUITE_P(
    Settings, WorldResolutionFloorTest,
    testing::Values(FloorCase{"ASixteenthOfThePixels", Settings(30.0, 0.0625), 25},
                    FloorCase{"AQuarterOfThePixels", Settings(30.0, 0.25), 50},
                    FloorCase{"NoSettingsASixteenth", proto::ClientParameter(), 25},
                    FloorCase{"NoLeastShareASixteenth", Settings(30.0, 0.0), 25},
                    FloorCase{"EveryPixel", Settings(30.0, 1.0), 100},
                    FloorCase{"NoTargetNoControl", Settings(0.0, 0.0625), 100}),
    test::CaseName());

// Frames far too slow even at the least size: the world goes down to the
// least share of the window's pixels the settings allow, and stays there.
TEST_P(WorldResolutionFloorTest, SlowFramesGoDownToTheLeastShareOfPixels) {
    Make(GetParam().parameter);
    const WorldResolutionShown shown = SlowFrames(60, 10.0);
    EXPECT_EQ(shown.percent, GetParam().percent);
    // Whole pixels: a quarter of 90 rows is 23 of them.
    const float region = static_cast<float>(GetParam().percent) / 100.0f;
    EXPECT_EQ(ShownRegion().x, region);
    EXPECT_NEAR(ShownRegion().y, region, 1.0f / kSize.y);
}

// After play the level's own size is drawn again; the time away is no frame,
// and the next game starts where the last one ended.
TEST_F(WorldResolutionTest, RestDrawsTheFullSizeAndKeepsTheScaleForTheNextGame) {
    Make(Settings(30.0, 0.0625));
    const WorldResolutionShown played = SlowFrames(60, 10.0);
    ASSERT_EQ(played.percent, 25);
    Program().Use();
    resolution_->Rest(Program(), device_->GetLevel(), kSize);
    Program().UnUse();
    EXPECT_EQ(ShownRegion(), glm::vec2(1.0f, 1.0f));

    const WorldResolutionShown back = Frame(600.0);
    EXPECT_EQ(back.percent, 25);
    EXPECT_EQ(back.frames_per_second, played.frames_per_second)
        << "the time away counted as a frame";
}

TEST(PlayWorldResolutionTest, IsSharedUntilTheSettingsChange) {
    const proto::ClientParameter settings = Settings(30.0, 0.0625);
    WorldResolution& first = PlayWorldResolution(settings);
    EXPECT_EQ(&PlayWorldResolution(settings), &first);
    EXPECT_TRUE(PlayWorldResolution(settings).HasSettingsOf(settings));
    const proto::ClientParameter other = Settings(60.0, 0.25);
    EXPECT_TRUE(PlayWorldResolution(other).HasSettingsOf(other));
    EXPECT_FALSE(PlayWorldResolution(other).HasSettingsOf(settings));
}

}  // namespace
}  // namespace velorin
