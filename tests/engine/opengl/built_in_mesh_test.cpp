/*
 * Checks the ready-made cube and quad meshes against their expected names, vertex attributes and
 * buffer contents, and checks what remains when the level refuses a part. A create function adds
 * four buffers and then the mesh to a level and returns the mesh id. The tests start from that id,
 * take the buffer ids from the mesh, and read the data back through the level.
 */
#include "engine/opengl/built_in_mesh.h"

#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/level.h"
#include "engine/opengl/static_mesh.h"
#include "tests/engine/fake_level_objects.h"
#include "tests/engine/opengl/mesh_inspection.h"
#include "tests/support/gl_context.h"

namespace vessa::opengl {
namespace {

using proto::SceneStaticMesh;
using test::ReadAttribute;
using test::ReadBuffer;
using testing::ElementsAreArray;

// Takes the digits after the last dot: "CubeMesh.12" gives 12. Without a dot rfind returns npos,
// adding 1 wraps to 0, and the whole name goes to stoll, which throws for text such as "(none)".
std::int64_t NumberOf(const std::string& name) {
    return std::stoll(name.substr(name.rfind('.') + 1));
}

// Accepts a number of buffers, then refuses every further one with id 0.
class RefusingLevel : public Level {
  public:
    explicit RefusingLevel(int accepted) : accepted_(accepted) {}
    ObjectId AddBuffer(std::unique_ptr<BufferInterface>&& buffer) override {
        // Returns before the move, so a refused buffer still belongs to the caller.
        if (accepted_ <= 0) return 0;
        --accepted_;
        return Level::AddBuffer(std::move(buffer));
    }

  private:
    int accepted_;
};

class BuiltInMeshTest : public velorin::test::GlContextTest {
  protected:
    void TearDown() override { ExpectNoGlError(); }

    // A missing name becomes "(none)", so a comparison fails with readable text instead of
    // throwing.
    std::string NameOf(ObjectId id) { return level_.GetNameFromId(id).value_or("(none)"); }

    // Checks the names of the mesh and its buffers, all "<prefix><kind>.<n>",
    // and returns n.
    std::int64_t CheckNames(ObjectId mesh_id, const std::string& prefix) {
        const StaticMeshInterface& mesh = level_.GetStaticMeshFromId(mesh_id);
        // The number is read from the mesh and then required of the four buffers, since its value
        // depends on the meshes made before.
        const std::int64_t number = NumberOf(mesh.GetName());
        const std::string suffix = "." + std::to_string(number);
        EXPECT_EQ(mesh.GetName(), prefix + "Mesh" + suffix);
        EXPECT_EQ(NameOf(mesh_id), prefix + "Mesh" + suffix);
        EXPECT_EQ(NameOf(mesh.GetPointBufferId()), prefix + "Point" + suffix);
        EXPECT_EQ(NameOf(mesh.GetNormalBufferId()), prefix + "Normal" + suffix);
        EXPECT_EQ(NameOf(mesh.GetTextureBufferId()), prefix + "Texture" + suffix);
        EXPECT_EQ(NameOf(mesh.GetIndexBufferId()), prefix + "Index" + suffix);
        EXPECT_EQ(mesh.GetColorBufferId(), 0);
        return number;
    }

    // Points at 0, normals at 1, texture coordinates at 2, nothing else.
    void CheckAttributes(ObjectId mesh_id) {
        // The cast to the OpenGL class gives access to its GL id; on a reference a wrong type
        // throws std::bad_cast.
        const auto& mesh = dynamic_cast<const StaticMesh&>(level_.GetStaticMeshFromId(mesh_id));
        const auto points = ReadAttribute(mesh.GetId(), 0);
        const auto normals = ReadAttribute(mesh.GetId(), 1);
        const auto texture = ReadAttribute(mesh.GetId(), 2);
        EXPECT_TRUE(points.enabled && normals.enabled && texture.enabled);
        EXPECT_EQ(points.components, 3);
        EXPECT_EQ(normals.components, 3);
        EXPECT_TRUE(normals.normalized);
        EXPECT_EQ(texture.components, 2);
        EXPECT_EQ(normals.buffer, test::GlNameOf(level_, mesh.GetNormalBufferId()));
        EXPECT_FALSE(ReadAttribute(mesh.GetId(), 3).enabled);
    }

    Level level_;
};

TEST_F(BuiltInMeshTest, CubeHoldsSixFacesOfTwoTriangles) {
    const ObjectId id = CreateCubeStaticMesh(level_);
    ASSERT_NE(id, 0);
    EXPECT_EQ(level_.GetKindFromId(id), LevelObjectEnum::STATIC_MESH);
    CheckNames(id, "Cube");
    CheckAttributes(id);
    const StaticMeshInterface& mesh = level_.GetStaticMeshFromId(id);
    EXPECT_EQ(mesh.GetRenderPrimitive(), SceneStaticMesh::TRIANGLE);
    // GetIndexSize counts bytes: 36 indices of 4 bytes are 144.
    EXPECT_EQ(mesh.GetIndexSize(), 36u * 4u);

    constexpr float h = 0.5f;
    // Each face lists six full corners and shares none with its neighbours, because a corner needs
    // a different normal on every face it touches. That makes 6 * 6 * 3 = 108 floats.
    const std::vector<float> points = {
        -h, -h, -h, h,  -h, -h, h,  h,  -h, h,  h,  -h, -h, h,  -h, -h, -h, -h,  // -Z
        -h, -h, h,  h,  -h, h,  h,  h,  h,  h,  h,  h,  -h, h,  h,  -h, -h, h,   // +Z
        -h, h,  h,  -h, h,  -h, -h, -h, -h, -h, -h, -h, -h, -h, h,  -h, h,  h,   // -X
        h,  h,  h,  h,  h,  -h, h,  -h, -h, h,  -h, -h, h,  -h, h,  h,  h,  h,   // +X
        -h, -h, -h, h,  -h, -h, h,  -h, h,  h,  -h, h,  -h, -h, h,  -h, -h, -h,  // -Y
        -h, h,  -h, h,  h,  -h, h,  h,  h,  h,  h,  h,  -h, h,  h,  -h, h,  -h,  // +Y
    };
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetPointBufferId()), ElementsAreArray(points));

    const float face_normals[6][3] = {{0, 0, -1}, {0, 0, 1},  {-1, 0, 0},
                                      {1, 0, 0},  {0, -1, 0}, {0, 1, 0}};
    std::vector<float> normals;
    for (const auto& normal : face_normals) {
        for (int vertex = 0; vertex < 6; ++vertex)
            normals.insert(normals.end(), normal, normal + 3);
    }
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetNormalBufferId()), ElementsAreArray(normals));

    // Six u, v pairs for a face; the two opposite faces of an axis use the same pattern. The faces
    // are joined below in the order of the points: -Z, +Z, -X, +X, -Y, +Y.
    const std::vector<float> z_faces = {0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0};
    const std::vector<float> x_faces = {1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0};
    const std::vector<float> y_faces = {0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1};
    std::vector<float> texture;
    for (const auto* face : {&z_faces, &z_faces, &x_faces, &x_faces, &y_faces, &y_faces}) {
        texture.insert(texture.end(), face->begin(), face->end());
    }
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetTextureBufferId()), ElementsAreArray(texture));

    std::vector<std::uint32_t> indices(36);
    std::iota(indices.begin(), indices.end(), 0u);
    EXPECT_THAT(ReadBuffer<std::uint32_t>(level_, mesh.GetIndexBufferId()),
                ElementsAreArray(indices));
}

TEST_F(BuiltInMeshTest, QuadCoversTheScreen) {
    const ObjectId id = CreateQuadStaticMesh(level_);
    ASSERT_NE(id, 0);
    CheckNames(id, "Quad");
    CheckAttributes(id);
    const StaticMeshInterface& mesh = level_.GetStaticMeshFromId(id);
    EXPECT_EQ(mesh.GetIndexSize(), 6u * 4u);
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetPointBufferId()),
                ElementsAreArray({-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0}));
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetNormalBufferId()),
                ElementsAreArray({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetTextureBufferId()),
                ElementsAreArray({0, 1, 1, 1, 0, 0, 1, 0}));
    // Four corners serve six indices: the triangles 0, 1, 2 and 1, 3, 2 share the edge from 1 to 2
    // and are wound the same way.
    EXPECT_THAT(ReadBuffer<std::uint32_t>(level_, mesh.GetIndexBufferId()),
                ElementsAreArray({0u, 1u, 2u, 1u, 3u, 2u}));
}

// The counters are process-wide, so only their steps are checked.
TEST_F(BuiltInMeshTest, EachKindCountsOnItsOwnAndEveryMeshAdvancesTheBufferNumber) {
    // Makes the buffer number visible: a mesh that generates its index buffer names it with the
    // next number. The name is read while the mesh still exists, since a mesh takes its buffers
    // along.
    auto point_cloud_number = [&] {
        StaticMeshParameter parameter;
        parameter.point_buffer_id = test::AddBuffer(level_, "p", std::vector<float>(3, 0.0f));
        parameter.point_buffer_size = 3;
        parameter.render_primitive_enum = SceneStaticMesh::POINT;
        parameter.generate = {GenerateEnum::GENERATE_INDEX};
        StaticMesh mesh(level_, parameter);
        return NumberOf(NameOf(mesh.GetIndexBufferId()));
    };
    // If this gives n, the four meshes below each advance the number once, so the second point
    // cloud gets n + 5.
    const std::int64_t buffers = point_cloud_number();
    const std::int64_t cube = CheckNames(CreateCubeStaticMesh(level_), "Cube");
    const std::int64_t quad = CheckNames(CreateQuadStaticMesh(level_), "Quad");
    EXPECT_GE(cube, 1);
    EXPECT_GE(quad, 1);
    EXPECT_EQ(CheckNames(CreateCubeStaticMesh(level_), "Cube"), cube + 1);
    EXPECT_EQ(CheckNames(CreateQuadStaticMesh(level_), "Quad"), quad + 1);
    // The point cloud, two cubes and two quads.
    EXPECT_EQ(point_cloud_number(), buffers + 5);
}

TEST_F(BuiltInMeshTest, RefusedBufferGivesZeroAndNoMesh) {
    for (const auto create : {&CreateCubeStaticMesh, &CreateQuadStaticMesh}) {
        // A mesh needs four buffers, so 0 to 3 accepted ones cover a refusal at each of them.
        for (int accepted = 0; accepted < 4; ++accepted) {
            SCOPED_TRACE(accepted);
            // A fresh level for each round makes the ids start at 1 again. With 2 accepted, ids 1
            // and 2 are buffers and id 3 is unknown.
            RefusingLevel level(accepted);
            EXPECT_EQ(create(level), 0);
            // Only the accepted buffers took ids: no mesh was ever added.
            for (ObjectId id = 1; id <= accepted; ++id) {
                EXPECT_EQ(level.GetKindFromId(id), LevelObjectEnum::BUFFER);
            }
            EXPECT_THROW(level.GetKindFromId(accepted + 1), std::out_of_range);
        }
    }
}

TEST_F(BuiltInMeshTest, RefusedMeshTakesItsBuffersAlong) {
    const std::int64_t number =
        NumberOf(level_.GetStaticMeshFromId(CreateCubeStaticMesh(level_)).GetName());
    // The next cube will take this number, so its mesh name can be occupied beforehand.
    const std::string taken = "CubeMesh." + std::to_string(number + 1);
    level_.AddTexture(std::make_unique<vessa::test::FakeTexture>(taken));
    EXPECT_THROW(CreateCubeStaticMesh(level_), std::runtime_error);
    // The buffers went in before the mesh was refused, and id 0 for their names shows that they
    // were removed again.
    EXPECT_EQ(level_.GetIdFromName("CubePoint." + std::to_string(number + 1)), 0);
    EXPECT_EQ(level_.GetIdFromName("CubeIndex." + std::to_string(number + 1)), 0);
}

}  // namespace
}  // namespace vessa::opengl
