// Runs the vessa-view program on the example levels, as an engine developer
// would, and checks the screenshots it saves.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include <gtest/gtest.h>
#include <stb_image.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "tests/support/temp_dir.h"
#include "tools/example_panorama.h"

namespace {

using velorin::test::TempDir;

// exit_code stays -1 when the viewer could not be started or was ended by a signal, so a crash
// never looks like one of its own exit codes.
struct Result {
    int exit_code = -1;
    std::string output;
};

Result RunViewer(const std::string& arguments) {
    Result result;
    // The command runs through the shell, which splits the arguments at spaces, so paths passed in
    // must not contain any. 2>&1 puts error messages into output along with the normal text.
    FILE* pipe = popen((std::string(VESSA_VIEW_PATH) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
    // pclose waits for the viewer and returns its wait status, from which the exit code has to be
    // extracted. The loop above has already read to the end of the pipe, so the viewer cannot be
    // stuck writing to it.
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A PNG as RGB bytes, top row first.
struct Picture {
    // Both sizes stay 0 when the file cannot be loaded, so the tests check the width before they
    // read any pixel.
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    glm::vec3 At(int x, int y) const {
        // Rows are stored one after another with 3 bytes per pixel: in a picture 160 wide, (80,
        // 60) starts at (60 * 160 + 80) * 3 = 29040. The coordinates are not checked, so they must
        // lie inside the picture.
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Picture Load(const std::filesystem::path& path) {
    Picture picture;
    int channels = 0;
    // stb_image keeps this switch as global state, so it is set before each load to make sure row
    // 0 is the top one.
    stbi_set_flip_vertically_on_load(0);
    std::uint8_t* data =
        stbi_load(path.string().c_str(), &picture.width, &picture.height, &channels, 3);
    if (data) {
        // The final 3 in the load call asks for RGB whatever the file holds, so the size is width
        // * height * 3 and does not depend on channels. The pixels are copied because stb_image
        // owns its buffer, which is freed next.
        picture.rgb.assign(data,
                           data + static_cast<std::size_t>(picture.width) * picture.height * 3);
        stbi_image_free(data);
    }
    return picture;
}

class VessaViewTest : public testing::Test {
  protected:
    TempDir dir_;
};

// Works out the view ray of sample pixels by hand, asks the panorama function for the colour in
// that direction and compares it with the screenshot. A mirrored, flipped or wrongly scaled sky
// would therefore show.
TEST_F(VessaViewTest, SkyScreenshotShowsThePanoramaAlongEachViewRay) {
    const auto out = dir_.Path() / "sky.png";
    const Result run =
        RunViewer("asset/json/example_sky.json --screenshot " + out.string() + " --size 160x90");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const Picture picture = Load(out);
    ASSERT_EQ(picture.width, 160);
    ASSERT_EQ(picture.height, 90);

    // The level's camera at time 0: at the origin, looking along (0, 0.2, -1)
    // with a 75 degree vertical field of view over the window's aspect ratio.
    const glm::vec3 front = glm::normalize(glm::vec3(0.0f, 0.2f, -1.0f));
    const glm::vec3 right = glm::normalize(glm::cross(front, glm::vec3(0, 1, 0)));
    // Needs no normalizing: right and front are unit vectors at right angles, so their cross
    // product already has length 1.
    const glm::vec3 up = glm::cross(right, front);
    // Half the picture's height at distance 1 from the camera: tan(37.5 degrees) is about 0.767.
    // The width follows from the aspect ratio, about 1.364.
    const float half_height = std::tan(glm::radians(75.0f) / 2);
    const float half_width = half_height * 160.0f / 90.0f;
    int checked = 0;
    for (int y = 5; y < 90; y += 10) {
        for (int x = 5; x < 160; x += 10) {
            // The ray goes through the pixel's centre, hence the 0.5: x = 5 gives 5.5 / 160 * 2 -
            // 1 = -0.931. The vertical value is negated because row 0 is at the top while up is
            // positive: y = 5 gives 0.878.
            const float ndc_x = (x + 0.5f) / 160 * 2 - 1;
            const float ndc_y = 1 - (y + 0.5f) / 90 * 2;
            const glm::vec3 ray =
                glm::normalize(front + ndc_x * half_width * right + ndc_y * half_height * up);
            // ray has length 1, so the arcsine of its y is the angle above the horizon. Longitude
            // is 0 along +x and -pi/2 along -z, which is where this camera faces.
            const float latitude = std::asin(ray.y);
            const float longitude = std::atan2(ray.z, ray.x);
            // Skip the drawn lines, the sun and the horizon, where one pixel
            // covers two colours.
            if (vessa::example::MeridianDistance(longitude) < 0.02f || std::abs(latitude) < 0.03f ||
                vessa::example::SunCosine(latitude, longitude) > 0.99f) {
                continue;
            }
            // The panorama's colours are scaled by 255 to match the bytes of the PNG.
            const glm::vec3 expected =
                vessa::example::ExamplePanoramaColor(latitude, longitude) * 255.0f;
            const glm::vec3 seen = picture.At(x, y);
            EXPECT_NEAR(seen.r, expected.r, 10) << x << "," << y;
            EXPECT_NEAR(seen.g, expected.g, 10) << x << "," << y;
            EXPECT_NEAR(seen.b, expected.b, 10) << x << "," << y;
            ++checked;
        }
    }
    // The grid has 9 rows of 16 samples, 144 in all. Requiring more than 100 keeps the skipping
    // above from emptying the test unnoticed.
    EXPECT_GT(checked, 100);
}

TEST_F(VessaViewTest, MeshScreenshotShowsTheLitMeshOverTheBackgroundAndTurns) {
    const auto first = dir_.Path() / "first.png";
    const auto later = dir_.Path() / "later.png";
    Result run =
        RunViewer("asset/json/example_mesh.json --screenshot " + first.string() + " --size 160x90");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // A second run of the same level that differs only in its frame count, so a difference between
    // the pictures comes from the mesh's turning.
    run = RunViewer("asset/json/example_mesh.json --screenshot " + later.string() +
                    " --size 160x90 --frames 60");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const Picture a = Load(first);
    const Picture b = Load(later);
    ASSERT_EQ(a.width, 160);

    // The background's gradient from top_color to bottom_color.
    const glm::vec3 top = glm::vec3(0.10f, 0.12f, 0.22f) * 255.0f;
    // In bytes, the top colour is about (25.5, 30.6, 56.1) and the bottom (5.1, 5.1, 12.8). They
    // are compared at opposite corners, where the mesh does not cover the background.
    const glm::vec3 bottom = glm::vec3(0.02f, 0.02f, 0.05f) * 255.0f;
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(a.At(0, 0)[c], top[c], 4);
        EXPECT_NEAR(a.At(159, 89)[c], bottom[c], 4);
    }
    // The torus fills the middle and is lit: far brighter than the background.
    const glm::vec3 middle = a.At(80, 60);
    // The background's brightest colour adds up to about 112, so a sum above 200 cannot be
    // background.
    EXPECT_GT(middle.r + middle.g + middle.b, 200.0f);
    // After a second of turning, the picture has changed.
    int changed = 0;
    for (int y = 0; y < 90; ++y) {
        // A pixel counts as changed when its colour moved by more than 30, which leaves out small
        // differences in shading. 200 pixels are about 1.4 percent of the 14400.
        for (int x = 0; x < 160; ++x) changed += glm::length(a.At(x, y) - b.At(x, y)) > 30.0f;
    }
    EXPECT_GT(changed, 200);
}

TEST_F(VessaViewTest, FailuresPrintTheirTextAndExitNonZero) {
    Result run =
        RunViewer("asset/json/no_such_level.json --screenshot " + (dir_.Path() / "x.png").string());
    // Exit code 1 stands for a level that could not be loaded; the wrong command line at the end
    // of this test gives 2.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output,
              "vessa-view: Could not find any element: [asset/json/no_such_level.json].\n");

    const auto broken = dir_.WriteFile("broken.json", R"({"textures": [}")");
    run = RunViewer(broken.string() + " --screenshot " + (dir_.Path() / "y.png").string());
    EXPECT_EQ(run.exit_code, 1);
    // rfind with position 0 can match only at the very start, so this checks the prefix. The rest
    // of the message is left open.
    EXPECT_EQ(run.output.rfind("vessa-view: Couldn't parse json status error: ", 0), 0u)
        << run.output;

    // Before the build refused them, parent cycles overflowed the stack on the
    // first frame, when the camera's transform walked up its parents.
    const auto cycle = dir_.WriteFile("cycle.json", R"({"defaultTextureName": "screen",
        "textures": [{"name": "screen", "size": {"x": -1, "y": -1},
                      "pixelElementSize": {"value": "BYTE"},
                      "pixelStructure": {"value": "RGB_ALPHA"}}],
        "sceneTree": {"defaultCameraName": "eye",
                      "sceneMatrices": [{"name": "root"}, {"name": "a", "parent": "b"},
                                        {"name": "b", "parent": "a"}],
                      "sceneCameras": [{"name": "eye", "parent": "a", "fovDegrees": 60,
                                        "position": {"z": 1}, "up": {"y": 1}}]}})");
    run = RunViewer(cycle.string() + " --screenshot " + (dir_.Path() / "z.png").string());
    EXPECT_EQ(run.exit_code, 1);
    // The camera eye hangs from a, whose parent is b, whose parent is a again. The message must
    // name the whole loop, starting and ending at the same node.
    EXPECT_EQ(run.output, "vessa-view: Scene node [a] is its own ancestor: a -> b -> a.\n");

    // Unlike the runs before it, this one asks for a number of frames without --screenshot and has
    // to be answered with the usage text.
    run = RunViewer("asset/json/example_mesh.json --frames 2");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.output.find("usage: vessa-view"), std::string::npos) << run.output;
}

}  // namespace
