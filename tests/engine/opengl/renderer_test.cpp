#include "engine/opengl/renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/epsilon.hpp>

#include "engine/level.h"
#include "engine/node_matrix.h"
#include "engine/opengl/built_in_mesh.h"
#include "engine/opengl/cube_capture.h"
#include "engine/opengl/frame_buffer_conversion.h"
#include "engine/opengl/texture.h"
#include "tests/engine/opengl/mesh_inspection.h"
#include "tests/engine/opengl/render_test_level.h"
#include "tests/support/error_of.h"
#include "tests/support/gl_context.h"

namespace vessa::opengl {
namespace {

using velorin::test::ErrorOf;

using test::AddCamera;
using test::AddCubeMap;
using test::AddMaterial;
using test::AddMeshNode;
using test::AddProgram;
using test::AddTexture;
using test::ClearScreen;
using test::kCopyFragment;
using test::kFillFragment;
using test::kFillSampledFragment;
using test::ReadScreen;
using test::Rgba;
using test::ToColour;
using test::ToRgba;
using testing::Each;
using testing::ElementsAre;
using testing::Eq;

constexpr glm::uvec2 kSize = {8, 8};
constexpr glm::uvec4 kViewport = {0, 0, 8, 8};
const glm::mat4 kIdentity(1.0f);

bool Near(const glm::mat4& a, const glm::mat4& b) {
    for (int column = 0; column < 4; ++column) {
        if (!glm::all(glm::epsilonEqual(a[column], b[column], 1e-6f))) return false;
    }
    return true;
}

// What the renderer handed to the per-mesh callback.
struct Draw {
    std::string material;
    glm::mat4 projection;
    glm::mat4 view;
    glm::mat4 model;
    double time;
};

class RendererTest : public velorin::test::GlContextTest {
  protected:
    void SetUp() override {
        GlContextTest::SetUp();
        // Another test of this program may have left a device's state behind.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        quad_id_ = CreateQuadStaticMesh(level_);
        level_.SetQuadMeshId(quad_id_);
        output_id_ = AddTexture(level_, "Output", kSize);
        level_.SetDefaultTextureName("Output");
    }
    void TearDown() override { ExpectNoGlError(); }

    // Records every draw; a material with a colour in colours_ gets it as the
    // "colour" uniform.
    std::unique_ptr<Renderer> MakeRenderer(glm::uvec4 viewport = kViewport) {
        auto renderer = std::make_unique<Renderer>(level_, viewport);
        renderer->SetDrawCallback(
            [this](UniformInterface& uniform, StaticMeshInterface&, MaterialInterface& material) {
                draws_.push_back({material.GetName(), uniform.GetProjection(), uniform.GetView(),
                                  uniform.GetModel(), uniform.GetTime()});
                const auto colour = colours_.find(material.GetName());
                if (colour != colours_.end()) {
                    const glm::vec4 value = ToColour(colour->second);
                    uniform.SetFloatValues("colour", {value.r, value.g, value.b, value.a}, {1, 4});
                }
            });
        return renderer;
    }

    // A node drawing the quad with a material of the fill shader into target.
    ObjectId AddFillEntry(const std::string& name, ObjectId target, Rgba colour,
                          const std::string& parent = "") {
        const ObjectId program = AddProgram(level_, name + "Program", kFillFragment, {target});
        const ObjectId material = AddMaterial(level_, name + "Material", program);
        const ObjectId node = AddMeshNode(level_, name + "Node", quad_id_, parent);
        level_.AddMeshMaterial(node, material, proto::SceneStaticMesh::PER_FRAME);
        colours_[name + "Material"] = colour;
        return material;
    }

    std::vector<Rgba> Pixels(ObjectId texture_id) {
        return ToRgba(level_.GetTextureFromId(texture_id).GetPixelsByte());
    }
    std::vector<std::string> DrawnMaterials() const {
        std::vector<std::string> names;
        for (const Draw& draw : draws_) names.push_back(draw.material);
        return names;
    }

    Level level_;
    ObjectId quad_id_ = 0;
    ObjectId output_id_ = 0;
    std::map<std::string, Rgba> colours_;
    std::vector<Draw> draws_;
};

TEST(CubeCaptureTest, ProjectionIsTheNinetyDegreeSquareFrustum) {
    const glm::mat4& projection = GetCaptureProjection();
    glm::mat4 expected(0.0f);
    expected[0][0] = 1.0f;
    expected[1][1] = 1.0f;
    expected[2][2] = -1.002002f;
    expected[2][3] = -1.0f;
    expected[3][2] = -0.02002002f;
    EXPECT_TRUE(Near(projection, expected));
    EXPECT_EQ(projection[0][0], 1.0f);
}

TEST(CubeCaptureTest, EachFaceLooksFromTheOriginAlongItsOwnDirection) {
    struct Face {
        glm::vec3 look_at;
        glm::vec3 up;
    };
    const std::vector<Face> faces = {
        {{-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, -1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}},
    };
    const auto& views = GetCaptureViews();
    ASSERT_EQ(views.size(), faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE("face " + std::to_string(i));
        // The look-at direction becomes the view's forward (-Z), the up its +Y,
        // and the origin stays where it is.
        const glm::vec4 forward = views[i] * glm::vec4(faces[i].look_at, 0.0f);
        const glm::vec4 up = views[i] * glm::vec4(faces[i].up, 0.0f);
        const glm::vec4 origin = views[i] * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        EXPECT_TRUE(glm::all(glm::epsilonEqual(forward, glm::vec4(0, 0, -1, 0), 1e-6f)));
        EXPECT_TRUE(glm::all(glm::epsilonEqual(up, glm::vec4(0, 1, 0, 0), 1e-6f)));
        EXPECT_TRUE(glm::all(glm::epsilonEqual(origin, glm::vec4(0, 0, 0, 1), 1e-6f)));
    }
}

TEST_F(RendererTest, TwoPassesWriteATextureReadItAndShowTheResult) {
    const ObjectId intermediate = AddTexture(level_, "Intermediate", kSize);
    AddFillEntry("Fill", intermediate, {51, 102, 153, 255});
    const ObjectId copy_program = AddProgram(level_, "CopyProgram", kCopyFragment, {output_id_});
    const ObjectId copy_material =
        AddMaterial(level_, "CopyMaterial", copy_program, {{intermediate, "Source"}});
    level_.AddMeshMaterial(AddMeshNode(level_, "CopyNode", quad_id_), copy_material,
                           proto::SceneStaticMesh::PER_FRAME);
    const auto renderer = MakeRenderer();

    const glm::mat4 projection = glm::scale(kIdentity, {1.0f, 1.0f, 0.5f});
    const glm::mat4 view = glm::translate(kIdentity, {0.0f, 0.0f, -0.25f});
    renderer->RenderAllMeshes(projection, view, 2.5);

    EXPECT_THAT(Pixels(intermediate), Each(Eq(Rgba{51, 102, 153, 255})));
    EXPECT_THAT(Pixels(output_id_), Each(Eq(Rgba{153, 102, 51, 255})));
    // In list order, with the frame's matrices and time and the node's model.
    ASSERT_THAT(DrawnMaterials(), ElementsAre("FillMaterial", "CopyMaterial"));
    for (const Draw& draw : draws_) {
        EXPECT_EQ(draw.projection, projection);
        EXPECT_EQ(draw.view, view);
        EXPECT_EQ(draw.model, kIdentity);
        EXPECT_EQ(draw.time, 2.5);
    }
    // Outside a draw nothing is left bound.
    GLint frame_buffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frame_buffer);
    EXPECT_EQ(frame_buffer, 0);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);

    ClearScreen({0, 0, 0, 255});
    renderer->Display(2.5);
    EXPECT_THAT(ReadScreen({0, 0, 8, 8}), Each(Eq(Rgba{153, 102, 51, 255})));
    // The screen outside the viewport keeps what it had.
    EXPECT_THAT(ReadScreen({8, 0, 1, 8}), Each(Eq(Rgba{0, 0, 0, 255})));
}

TEST_F(RendererTest, AMaterialIdThatIsNoTextureStandsForTheNextId) {
    const ObjectId copy_program = AddProgram(level_, "CopyProgram", kCopyFragment, {output_id_});
    // The texture registered right after a buffer is reached through the
    // buffer's id, or through its own.
    const ObjectId marker = test::AddBuffer(level_, "Marker", std::vector<float>{0.0f});
    const ObjectId source = AddTexture(level_, "Source", kSize, {10, 20, 30, 255});
    ASSERT_EQ(source, marker + 1);
    for (const ObjectId id : {marker, source}) {
        SCOPED_TRACE("material texture id " + std::to_string(id));
        const ObjectId material = AddMaterial(level_, "CopyMaterial" + std::to_string(id),
                                              copy_program, {{id, "Source"}});
        level_.GetTextureFromId(output_id_).Clear({0.0f, 0.0f, 0.0f, 0.0f});
        const auto renderer = MakeRenderer();
        renderer->RenderMesh(level_.GetStaticMeshFromId(quad_id_),
                             level_.GetMaterialFromId(material), kIdentity, kIdentity, kIdentity,
                             0.0);
        EXPECT_THAT(Pixels(output_id_), Each(Eq(Rgba{30, 20, 10, 255})));
    }
}

TEST_F(RendererTest, ListsDrawInOrderAndClearDepthAfterEveryMesh) {
    // Two quads into the same texture, the first nearer than the second: with
    // depth testing on, the second still covers the first.
    level_.AddSceneNode([&] {
        auto node = std::make_unique<NodeMatrix>(NodeLookup{},
                                                 glm::translate(kIdentity, {0.0f, 0.0f, -0.5f}));
        node->SetName("NearMatrix");
        return node;
    }());
    level_.AddSceneNode([&] {
        auto node = std::make_unique<NodeMatrix>(NodeLookup{},
                                                 glm::translate(kIdentity, {0.0f, 0.0f, 0.5f}));
        node->SetName("FarMatrix");
        return node;
    }());
    AddFillEntry("Near", output_id_, {255, 0, 0, 255}, "NearMatrix");
    AddFillEntry("Far", output_id_, {0, 255, 0, 255}, "FarMatrix");
    const auto renderer = MakeRenderer();
    renderer->SetDepthTest(true);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    renderer->RenderAllMeshes(kIdentity, kIdentity, 0.0);

    EXPECT_THAT(Pixels(output_id_), Each(Eq(Rgba{0, 255, 0, 255})));
    ASSERT_THAT(DrawnMaterials(), ElementsAre("NearMaterial", "FarMaterial"));
    EXPECT_EQ(draws_[0].model, glm::translate(kIdentity, {0.0f, 0.0f, -0.5f}));
    EXPECT_EQ(draws_[1].model, glm::translate(kIdentity, {0.0f, 0.0f, 0.5f}));

    renderer->SetDepthTest(false);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(RendererTest, TheFirstMeshOfANewRendererPassesTheDepthTest) {
    AddFillEntry("Fill", output_id_, {90, 90, 90, 255});
    const auto renderer = MakeRenderer();
    renderer->SetDepthTest(true);
    renderer->RenderAllMeshes(kIdentity, kIdentity, 0.0);
    EXPECT_THAT(Pixels(output_id_), Each(Eq(Rgba{90, 90, 90, 255})));
}

TEST_F(RendererTest, ANodeWithoutMeshClearsTheBoundFrameBuffer) {
    AddFillEntry("Fill", output_id_, {255, 255, 255, 255});
    level_.AddMeshMaterial(AddMeshNode(level_, "ClearNode", 0), 0,
                           proto::SceneStaticMesh::PER_FRAME);
    const auto renderer = MakeRenderer();
    ClearScreen({1, 2, 3, 255});
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);

    renderer->RenderAllMeshes(kIdentity, kIdentity, 0.0);

    EXPECT_THAT(ReadScreen({0, 0, 16, 16}), Each(Eq(Rgba{51, 102, 153, 255})));
    // The texture drawn before is not touched by the clear, and the clearing
    // node draws nothing.
    EXPECT_THAT(Pixels(output_id_), Each(Eq(Rgba{255, 255, 255, 255})));
    EXPECT_THAT(DrawnMaterials(), ElementsAre("FillMaterial"));
}

TEST_F(RendererTest, RenderNodeRefusesNodesItCannotDraw) {
    const ObjectId material = AddFillEntry("Fill", output_id_, {255, 255, 255, 255});
    const ObjectId mesh_node = level_.GetIdFromName("FillNode");
    const ObjectId camera = AddCamera(level_, "Camera", {0, 0, 0}, {0, 0, -1});
    const auto renderer = MakeRenderer();

    // Node id 0 is nothing to draw.
    renderer->RenderNode(0, material, kIdentity, kIdentity, 0.0);
    EXPECT_TRUE(draws_.empty());
    EXPECT_EQ(ErrorOf([&] { renderer->RenderNode(mesh_node, 0, kIdentity, kIdentity, 0.0); }),
              "No material?");
    EXPECT_THROW(renderer->RenderNode(camera, material, kIdentity, kIdentity, 0.0), std::bad_cast);
    EXPECT_TRUE(draws_.empty());
}

TEST_F(RendererTest, PreRenderEntryFillsEveryCubeFaceOnceInTheFirstCallOnly) {
    const ObjectId sky = AddCubeMap(level_, "Sky", 8);
    const ObjectId black = AddTexture(level_, "Black", kSize);
    const ObjectId sky_program = AddProgram(level_, "SkyProgram", kFillSampledFragment, {sky});
    const ObjectId sky_material =
        AddMaterial(level_, "SkyMaterial", sky_program, {{black, "Source"}});
    level_.AddMeshMaterial(AddMeshNode(level_, "SkyNode", quad_id_), sky_material,
                           proto::SceneStaticMesh::PRE_RENDER);
    // A per-frame entry after it draws with the frame's viewport again.
    AddFillEntry("Fill", output_id_, {255, 255, 255, 255});

    auto renderer = std::make_unique<Renderer>(level_, kViewport);
    std::vector<Draw> sky_draws;
    renderer->SetDrawCallback(
        [&](UniformInterface& uniform, StaticMeshInterface&, MaterialInterface& material) {
            draws_.push_back({material.GetName(), uniform.GetProjection(), uniform.GetView(),
                              uniform.GetModel(), uniform.GetTime()});
            // The n-th draw of the sky (from 1) writes red n * 30.
            std::size_t sky_count = 0;
            for (const Draw& draw : draws_) sky_count += draw.material == "SkyMaterial";
            const float red = material.GetName() == "SkyMaterial"
                                  ? static_cast<float>(sky_count * 30) / 255.0f
                                  : 1.0f;
            uniform.SetFloatValues("colour", {red, 1.0f, 1.0f, 1.0f}, {1, 4});
        });

    renderer->RenderAllMeshes(kIdentity, kIdentity, 1.0);

    ASSERT_THAT(DrawnMaterials(),
                ElementsAre("SkyMaterial", "SkyMaterial", "SkyMaterial", "SkyMaterial",
                            "SkyMaterial", "SkyMaterial", "SkyMaterial", "FillMaterial"));
    const auto& views = GetCaptureViews();
    const std::vector<glm::mat4> expected_views = {views[0], views[1], views[2], views[3],
                                                   views[4], views[5], views[0]};
    for (std::size_t i = 0; i < expected_views.size(); ++i) {
        EXPECT_EQ(draws_[i].projection, GetCaptureProjection()) << "draw " << i;
        EXPECT_EQ(draws_[i].view, expected_views[i]) << "draw " << i;
    }

    // Face f holds draw f + 1, except face 0, drawn again last. Only the lower
    // left quarter is drawn: the viewport is half the material's first texture.
    const std::vector<Rgba> faces = Pixels(sky);
    ASSERT_EQ(faces.size(), 6u * 64u);
    const std::vector<std::uint8_t> expected_red = {210, 60, 90, 120, 150, 180};
    for (std::size_t face = 0; face < 6; ++face) {
        SCOPED_TRACE("face " + std::to_string(face));
        const auto pixel = [&](std::size_t x, std::size_t y) {
            return faces[face * 64 + y * 8 + x];
        };
        EXPECT_EQ(pixel(0, 0), (Rgba{expected_red[face], 255, 255, 255}));
        EXPECT_EQ(pixel(3, 3), (Rgba{expected_red[face], 255, 255, 255}));
        EXPECT_EQ(pixel(4, 3), (Rgba{0, 0, 0, 0}));
        EXPECT_EQ(pixel(3, 4), (Rgba{0, 0, 0, 0}));
        EXPECT_EQ(pixel(7, 7), (Rgba{0, 0, 0, 0}));
    }
    // The whole output texture: the frame's viewport came back.
    EXPECT_THAT(Pixels(output_id_), Each(Eq(Rgba{255, 255, 255, 255})));

    draws_.clear();
    renderer->RenderAllMeshes(kIdentity, kIdentity, 2.0);
    EXPECT_THAT(DrawnMaterials(), ElementsAre("FillMaterial"));

    // A new renderer (as after a resize) pre-renders again.
    draws_.clear();
    renderer = MakeRenderer();
    renderer->RenderAllMeshes(kIdentity, kIdentity, 3.0);
    EXPECT_EQ(DrawnMaterials().size(), 8u);
}

TEST_F(RendererTest, PreRenderedMaterialWithoutTextureFailsAndKeepsTheViewport) {
    const ObjectId sky = AddCubeMap(level_, "Sky", 8);
    const ObjectId sky_program = AddProgram(level_, "SkyProgram", kFillFragment, {sky});
    level_.AddMeshMaterial(AddMeshNode(level_, "SkyNode", quad_id_),
                           AddMaterial(level_, "SkyMaterial", sky_program),
                           proto::SceneStaticMesh::PRE_RENDER);
    const auto renderer = MakeRenderer();
    EXPECT_EQ(ErrorOf([&] { renderer->RenderAllMeshes(kIdentity, kIdentity, 0.0); }),
              "A pre-rendered material needs a texture.");
    EXPECT_TRUE(draws_.empty());
}

TEST_F(RendererTest, RenderMeshFailures) {
    const ObjectId sky = AddCubeMap(level_, "Sky", 8);
    const ObjectId sky_material =
        AddMaterial(level_, "SkyMaterial", AddProgram(level_, "SkyProgram", kFillFragment, {sky}));
    std::vector<ObjectId> nine_outputs;
    for (int i = 0; i < 9; ++i) {
        nine_outputs.push_back(AddTexture(level_, "Output" + std::to_string(i), kSize));
    }
    const ObjectId nine_material = AddMaterial(
        level_, "NineMaterial", AddProgram(level_, "NineProgram", kFillFragment, nine_outputs));
    const ObjectId fill_material = AddFillEntry("Fill", output_id_, {255, 255, 255, 255});
    colours_["SkyMaterial"] = {255, 255, 255, 255};
    StaticMeshInterface& quad = level_.GetStaticMeshFromId(quad_id_);
    const auto renderer = MakeRenderer();
    const auto render = [&](ObjectId material) {
        return ErrorOf([&] {
            renderer->RenderMesh(quad, level_.GetMaterialFromId(material), kIdentity, kIdentity,
                                 kIdentity, 0.0);
        });
    };

    // A cube-map output needs a face to be chosen first.
    EXPECT_EQ(render(sky_material), "Invalid enum.");
    EXPECT_EQ(render(nine_material), "Only [0-7] level allowed.");
    quad.SetRenderPrimitive(static_cast<proto::SceneStaticMesh::RenderPrimitiveEnum>(7));
    EXPECT_EQ(render(fill_material), "Couldn't draw primitive 7");
    quad.SetRenderPrimitive(proto::SceneStaticMesh::TRIANGLE);

    // Nothing of a failed draw stays bound.
    GLint frame_buffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frame_buffer);
    EXPECT_EQ(frame_buffer, 0);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);

    // Once a face is chosen the cube map is drawn into it.
    renderer->SetCubeMapTarget(ConvertToTextureFrame(2));
    EXPECT_EQ(render(sky_material), "(no error)");
    const std::vector<Rgba> faces = Pixels(sky);
    EXPECT_EQ(faces[2 * 64], (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(faces[1 * 64], (Rgba{0, 0, 0, 0}));
}

TEST_F(RendererTest, AFailedDrawGivesTheMaterialsUnitsBack) {
    const ObjectId intermediate = AddTexture(level_, "Intermediate", kSize, {10, 20, 30, 255});
    const ObjectId unused = AddTexture(level_, "Unused", kSize);
    const ObjectId copy_program = AddProgram(level_, "CopyProgram", kCopyFragment, {output_id_});
    const ObjectId material_id = AddMaterial(level_, "CopyMaterial", copy_program,
                                             {{intermediate, "Source"}, {unused, "Missing"}});
    MaterialInterface& material = level_.GetMaterialFromId(material_id);
    StaticMeshInterface& quad = level_.GetStaticMeshFromId(quad_id_);
    const auto renderer = MakeRenderer();

    // The shader has no sampler "Missing".
    EXPECT_THAT(ErrorOf([&] {
                    renderer->RenderMesh(quad, material, kIdentity, kIdentity, kIdentity, 0.0);
                }),
                testing::StartsWith("Could not get a location for uniform [Missing]"));

    material.RemoveTextureId(unused);
    renderer->RenderMesh(quad, material, kIdentity, kIdentity, kIdentity, 0.0);
    EXPECT_THAT(Pixels(output_id_), Each(Eq(Rgba{30, 20, 10, 255})));
}

TEST_F(RendererTest, DisplayShowsTheDefaultTextureOverTheStoredViewport) {
    level_.GetTextureFromId(output_id_).Clear(ToColour({40, 80, 120, 255}));
    const auto renderer = MakeRenderer();
    ClearScreen({0, 0, 0, 255});
    // Whatever viewport the last draw used, the stored one is shown.
    glViewport(0, 0, 2, 2);
    renderer->SetViewport({8, 0, 8, 8});
    renderer->Display(0.0);
    EXPECT_THAT(ReadScreen({8, 0, 8, 8}), Each(Eq(Rgba{40, 80, 120, 255})));
    EXPECT_THAT(ReadScreen({0, 0, 8, 8}), Each(Eq(Rgba{0, 0, 0, 255})));
    // The display draws nothing through the per-mesh callback.
    EXPECT_TRUE(draws_.empty());
}

// A default texture that holds its picture in its lower-left quarter (the
// level drew at half the resolution) shows that quarter over the whole
// viewport, and nothing of the rest.
TEST_F(RendererTest, DisplayStretchesTheShownRegionOverTheViewport) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t row = 0; row < kSize.y; ++row) {
        for (std::uint32_t column = 0; column < kSize.x; ++column) {
            const Rgba pixel = row < kSize.y / 2 && column < kSize.x / 2 ? Rgba{40, 80, 120, 255}
                                                                         : Rgba{250, 0, 0, 255};
            bytes.insert(bytes.end(), pixel.begin(), pixel.end());
        }
    }
    auto& output = dynamic_cast<Texture&>(level_.GetTextureFromId(output_id_));
    output.Update(std::move(bytes), kSize, 4);
    output.SetShownRegion({0.5f, 0.5f});
    const auto renderer = MakeRenderer();
    ClearScreen({0, 0, 0, 255});
    renderer->Display(0.0);
    EXPECT_THAT(ReadScreen(kViewport), Each(Eq(Rgba{40, 80, 120, 255})));
}

// A picture drawn at a lower resolution (the lower-left quarter of its
// texture), shown at four times its size: a shallow edge rising one pixel every
// four pixels of the picture, white below, black above, and the same edge
// turned to run up the picture; then grey below and white above with a black
// dot at each step's corner, as a ray-marched sphere's outline has them.
// Stretched bilinearly as it is, the edge is a staircase of four-pixel steps;
// smoothed first, it keeps close to a straight line (with no spikes out of
// it), and stays where it was.
struct StairsCase {
    std::string name;
    bool along_rows;
    bool dark_corners;
    friend void PrintTo(const StairsCase& stairs, std::ostream* out) { *out << stairs.name; }
};

class StretchedStairsTest : public RendererTest, public testing::WithParamInterface<StairsCase> {
  protected:
    // Stretched, it fills the test window's 64 pixels one way.
    static constexpr glm::uvec2 kPicture = {16, 8};
    static constexpr std::uint32_t kStretch = 4;

    // Per screen line across the edge, how far the part below reaches, in
    // screen pixels (the dots count as that part): a straight line's is a
    // straight function of the line's place.
    std::vector<double> Reaches(bool smoothing) {
        const bool along_rows = GetParam().along_rows;
        const bool dark_corners = GetParam().dark_corners;
        const double below = dark_corners ? 128.0 : 255.0;
        const double above = dark_corners ? 255.0 : 0.0;
        const glm::uvec2 picture = along_rows ? kPicture : glm::uvec2(kPicture.y, kPicture.x);
        const glm::uvec2 texture = picture * 2u;
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t row = 0; row < texture.y; ++row) {
            for (std::uint32_t column = 0; column < texture.x; ++column) {
                const std::uint32_t place = along_rows ? column : row;
                const std::uint32_t depth = along_rows ? row : column;
                const std::uint32_t edge = 2 + place / 4;
                const auto level = static_cast<std::uint8_t>(depth < edge ? below : above);
                const bool corner = dark_corners && depth + 1 == edge && place % 4 == 0;
                const Rgba pixel = corner ? Rgba{0, 0, 0, 255} : Rgba{level, level, level, 255};
                bytes.insert(bytes.end(), pixel.begin(), pixel.end());
            }
        }
        auto& output = dynamic_cast<Texture&>(level_.GetTextureFromId(output_id_));
        output.Update(std::move(bytes), texture, 4);
        output.SetShownRegion({0.5f, 0.5f});
        const glm::uvec4 screen = {0, 0, picture.x * kStretch, picture.y * kStretch};
        const auto renderer = MakeRenderer(screen);
        renderer->SetEdgeSmoothing(smoothing);
        ClearScreen({0, 0, 0, 255});
        renderer->Display(0.0);
        const std::vector<Rgba> pixels = ReadScreen(screen);

        const std::uint32_t lines = along_rows ? screen.z : screen.w;
        const std::uint32_t depths = along_rows ? screen.w : screen.z;
        std::vector<double> reaches;
        for (std::uint32_t line = 0; line < lines; ++line) {
            double reach = 0.0;
            for (std::uint32_t depth = 0; depth < depths; ++depth) {
                const std::uint32_t index =
                    along_rows ? depth * screen.z + line : line * screen.z + depth;
                reach += std::clamp((pixels[index][1] - above) / (below - above), 0.0, 1.0);
            }
            reaches.push_back(reach);
        }
        return reaches;
    }
};

// The root mean square distance of the reaches from their least-squares line,
// and their mean, over the lines away from the picture's two ends.
struct Straightness {
    double deviation;
    double mean;
};

Straightness StraightnessOf(const std::vector<double>& reaches) {
    const std::size_t first = reaches.size() / 8;
    const std::size_t last = reaches.size() - reaches.size() / 8;
    double sum_x = 0.0, sum_y = 0.0, sum_xx = 0.0, sum_xy = 0.0;
    const double count = static_cast<double>(last - first);
    for (std::size_t i = first; i < last; ++i) {
        const double x = static_cast<double>(i);
        sum_x += x;
        sum_y += reaches[i];
        sum_xx += x * x;
        sum_xy += x * reaches[i];
    }
    const double slope = (count * sum_xy - sum_x * sum_y) / (count * sum_xx - sum_x * sum_x);
    const double intercept = (sum_y - slope * sum_x) / count;
    double squares = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        const double off = reaches[i] - (intercept + slope * static_cast<double>(i));
        squares += off * off;
    }
    return {std::sqrt(squares / count), sum_y / count};
}

std::string Profile(const std::vector<double>& reaches) {
    std::string profile;
    for (const double reach : reaches) profile += " " + std::to_string(reach).substr(0, 4);
    return profile;
}

// How far the reach, rising along the edge, ever falls back: a spike grown out
// of the edge is a rise and a fall.
double LargestFall(const std::vector<double>& reaches) {
    double fall = 0.0;
    double highest = reaches.front();
    for (const double reach : reaches) {
        highest = std::max(highest, reach);
        fall = std::max(fall, highest - reach);
    }
    return fall;
}

TEST_P(StretchedStairsTest, SmoothedEdgesKeepCloseToTheirLine) {
    const std::vector<double> plain = Reaches(false);
    const std::vector<double> smoothed = Reaches(true);
    const Straightness plain_line = StraightnessOf(plain);
    const Straightness smoothed_line = StraightnessOf(smoothed);
    const std::string profiles = "plain:" + Profile(plain) + "\nsmoothed:" + Profile(smoothed);
    // The picture's steps, stretched: a sawtooth of four pixels.
    ASSERT_GT(plain_line.deviation, 0.6) << profiles;
    EXPECT_LT(LargestFall(smoothed), 0.5) << profiles;
    EXPECT_NEAR(smoothed_line.mean, plain_line.mean, 0.5);
    // A dot at each corner makes its step look a pixel shorter from one side,
    // and the ramp there shorter: what matters there is that nothing grows out
    // of the edge (stretched as it is, the dots themselves stick out).
    if (!GetParam().dark_corners) {
        EXPECT_LT(smoothed_line.deviation, 0.5 * plain_line.deviation) << profiles;
    } else {
        EXPECT_GT(LargestFall(plain), 0.5) << profiles;
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, StretchedStairsTest,
                         testing::Values(StairsCase{"Shallow", true, false},
                                         StairsCase{"Steep", false, false},
                                         StairsCase{"ShallowWithDarkCorners", true, true}),
                         [](const testing::TestParamInfo<StairsCase>& stairs) {
                             return stairs.param.name;
                         });

TEST_F(RendererTest, DisplayNeedsTheQuadAndATwoDimensionalTexture) {
    const auto renderer = MakeRenderer();
    level_.SetQuadMeshId(0);
    EXPECT_EQ(ErrorOf([&] { renderer->Display(0.0); }), "No quad id.");

    level_.SetQuadMeshId(quad_id_);
    AddCubeMap(level_, "Sky", 8);
    level_.SetDefaultTextureName("Sky");
    const auto cube_renderer = MakeRenderer();
    EXPECT_THROW(cube_renderer->Display(0.0), std::bad_cast);
}

TEST_F(RendererTest, EveryRendererRegistersItsOwnDisplayProgramAndMaterial) {
    const auto first = MakeRenderer();
    const ObjectId program = level_.GetIdFromName("DisplayProgram");
    const ObjectId material = level_.GetIdFromName("DisplayMaterial");
    ASSERT_NE(program, 0);
    EXPECT_EQ(material, program + 1);
    EXPECT_EQ(level_.GetMaterialFromId(material).GetProgramId(level_), program);
    EXPECT_THAT(level_.GetMaterialFromId(material).GetIds(), ElementsAre(output_id_));

    const auto second = MakeRenderer();
    EXPECT_EQ(level_.GetNameFromId(program + 2), "DisplayProgram");
    EXPECT_EQ(level_.GetNameFromId(program + 3), "DisplayMaterial");
    EXPECT_EQ(level_.GetMaterialFromId(program + 3).GetProgramId(level_), program + 2);
    EXPECT_EQ(level_.GetKindFromId(program), LevelObjectEnum::PROGRAM);
}

// A level that refuses programs or materials, as a registry may.
class RefusingLevel : public Level {
  public:
    bool refuse_programs = false;
    bool refuse_materials = false;
    ObjectId AddProgram(std::unique_ptr<ProgramInterface>&& program) override {
        return refuse_programs ? 0 : Level::AddProgram(std::move(program));
    }
    ObjectId AddMaterial(std::unique_ptr<MaterialInterface>&& material) override {
        return refuse_materials ? 0 : Level::AddMaterial(std::move(material));
    }
};

TEST_F(RendererTest, ConstructionFailures) {
    RefusingLevel level;
    AddTexture(level, "Output", kSize);
    const auto construct = [&] { return ErrorOf([&] { Renderer renderer(level, kViewport); }); };

    EXPECT_EQ(construct(), "No output texture id.");
    level.SetDefaultTextureName("Output");
    EXPECT_EQ(construct(), "(no error)");
    level.refuse_materials = true;
    EXPECT_EQ(construct(), "No display material id.");
    level.refuse_programs = true;
    EXPECT_EQ(construct(), "No display program id.");
}

}  // namespace
}  // namespace vessa::opengl
