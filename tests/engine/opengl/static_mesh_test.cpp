/*
 * Exercises how a mesh builds its vertex array from level buffers, whether it is given their ids
 * or generates them itself, and what it hands back on failure and on destruction. The usual path
 * is a parameter from PointCloud, a mesh constructed on a level, then a comparison of the mesh's
 * getters with the buffers the level holds and with the attribute state read back from OpenGL. Ids
 * tie the three together, and 0 stands for no buffer. The number in generated names is compared
 * only with that of another name or mesh, so no test depends on its starting value.
 */
#include "engine/opengl/static_mesh.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/level.h"
#include "engine/logger.h"
#include "tests/engine/opengl/mesh_inspection.h"
#include "tests/support/error_of.h"
#include "tests/support/gl_context.h"

namespace vessa::opengl {
namespace {

using velorin::test::ErrorOf;

using proto::SceneStaticMesh;
using test::AddBuffer;
using test::GlNameOf;
using test::ReadAttribute;
using test::ReadBuffer;
using testing::Each;
using testing::ElementsAre;

// The counter value a generated buffer name ends with.
std::int64_t NumberOf(const std::string& name) {
    // Skips past the last dot, so "Mesh.Buffer.Index.7" gives 7. In a name without a dot, npos + 1
    // wraps to 0 and the whole text is parsed, so NameOf's "(none)" makes stoll throw instead of
    // passing as a number.
    return std::stoll(name.substr(name.rfind('.') + 1));
}

// The level is shared by the helpers and the test body. A mesh local to a test is destroyed before
// it, which matters because a mesh removes its buffers from the level when it dies.
class StaticMeshTest : public velorin::test::GlContextTest {
  protected:
    // Runs after the locals of the test body are gone, so errors raised while a mesh is being
    // destroyed are caught as well.
    void TearDown() override { ExpectNoGlError(); }

    // A point cloud of n points with generated indices and whatever else is asked.
    StaticMeshParameter PointCloud(int n, std::set<GenerateEnum> generate = {}) {
        // The result has a point buffer already registered in level_, so each call adds a buffer
        // even if no mesh is ever made from it.
        StaticMeshParameter parameter;
        // Three floats per point, so n = 4 gives 12 floats. The value is the same throughout
        // because the tests look at ids, counts and generated data, not at positions.
        parameter.point_buffer_id =
            AddBuffer(level_, "points", std::vector<float>(static_cast<std::size_t>(3 * n), 0.25f));
        parameter.point_buffer_size = 3;
        // Component counts are filled in for attributes that have no buffer yet. A count alone
        // does not enable an attribute; it takes a buffer id or a generate entry.
        parameter.color_buffer_size = 3;
        parameter.normal_buffer_size = 3;
        parameter.texture_buffer_size = 2;
        // Indices are generated for points only; with another primitive and no index buffer,
        // construction is refused.
        parameter.render_primitive_enum = SceneStaticMesh::POINT;
        parameter.generate = std::move(generate);
        // The list is a set, so a caller who already asked for indices changes nothing here.
        parameter.generate.insert(GenerateEnum::GENERATE_INDEX);
        return parameter;
    }
    // An id without a name yields a readable placeholder, so a comparison fails with a clear text
    // instead of an exception.
    std::string NameOf(ObjectId id) { return level_.GetNameFromId(id).value_or("(none)"); }

    Level level_;
};

// The smallest complete mesh: points are given, indices are generated, and the other three
// attributes stay absent.
TEST_F(StaticMeshTest, PointCloudGetsOneIndexPerPoint) {
    const StaticMeshParameter parameter = PointCloud(4);
    StaticMesh mesh(level_, parameter);

    const ObjectId index_id = mesh.GetIndexBufferId();
    // Stops the test here on failure, because the lines below look this id up in the level.
    ASSERT_NE(index_id, 0);
    EXPECT_EQ(level_.GetKindFromId(index_id), LevelObjectEnum::BUFFER);
    EXPECT_THAT(NameOf(index_id), testing::StartsWith("Mesh.Buffer.Index."));
    EXPECT_THAT(ReadBuffer<std::uint32_t>(level_, index_id), ElementsAre(0u, 1u, 2u, 3u));
    // The size is in bytes, not in indices: four 32-bit indices make 16.
    EXPECT_EQ(mesh.GetIndexSize(), 16u);
    EXPECT_EQ(mesh.GetRenderPrimitive(), SceneStaticMesh::POINT);
    EXPECT_TRUE(mesh.IsClearDepthBuffer());

    EXPECT_EQ(mesh.GetPointBufferId(), parameter.point_buffer_id);
    // PointCloud set component counts for these three, yet without a buffer or a generate entry
    // their ids stay 0.
    EXPECT_EQ(mesh.GetColorBufferId(), 0);
    EXPECT_EQ(mesh.GetNormalBufferId(), 0);
    EXPECT_EQ(mesh.GetTextureBufferId(), 0);
    const auto points = ReadAttribute(mesh.GetId(), 0);
    EXPECT_TRUE(points.enabled);
    EXPECT_EQ(points.components, 3);
    EXPECT_FALSE(points.normalized);
    EXPECT_EQ(points.buffer, GlNameOf(level_, parameter.point_buffer_id));
    // Attribute 1 is where the first optional buffer would go.
    EXPECT_FALSE(ReadAttribute(mesh.GetId(), 1).enabled);
}

// Points hold attribute 0 and the optional buffers follow in the order colour, normal, texture,
// without gaps. Normals alone therefore sit at 1, while colours with texture coordinates take 1
// and 2. A shader that expects fixed numbers would depend on which buffers are present.
TEST_F(StaticMeshTest, AttributesAreNumberedInOrderSkippingAbsentOnes) {
    struct Case {
        std::string description;
        bool colour;
        bool normal;
        bool texture;
    };
    const std::vector<Case> cases = {
        {"normals without colours", false, true, false},
        {"texture coordinates alone", false, false, true},
        {"colours and texture coordinates", true, false, true},
        {"everything", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // A fresh level for each case keeps the short buffer names from meeting those of the
        // previous case. It is declared before the mesh and so outlives it.
        Level level;
        StaticMeshParameter parameter;
        parameter.point_buffer_id = AddBuffer(level, "p", std::vector<float>(9, 1.0f));
        parameter.point_buffer_size = 3;
        // With an index buffer given, neither a generate list nor the point primitive is needed.
        parameter.index_buffer_id =
            AddBuffer(level, "i", std::vector<std::uint32_t>{0, 1, 2}, GL_ELEMENT_ARRAY_BUFFER);
        // (buffer id, components, normalized) in attribute order.
        std::vector<std::tuple<ObjectId, int, bool>> expected;
        if (c.colour) {
            // Three points with four components each, which shows that the component count comes
            // from the parameter and is not fixed at three.
            parameter.color_buffer_id = AddBuffer(level, "c", std::vector<float>(12, 1.0f));
            parameter.color_buffer_size = 4;
            expected.emplace_back(parameter.color_buffer_id, 4, false);
        }
        if (c.normal) {
            parameter.normal_buffer_id = AddBuffer(level, "n", std::vector<float>(9, 1.0f));
            parameter.normal_buffer_size = 3;
            // Normals are the one kind of attribute expected to be flagged as normalized.
            expected.emplace_back(parameter.normal_buffer_id, 3, true);
        }
        if (c.texture) {
            parameter.texture_buffer_id = AddBuffer(level, "t", std::vector<float>(6, 1.0f));
            parameter.texture_buffer_size = 2;
            expected.emplace_back(parameter.texture_buffer_id, 2, false);
        }
        StaticMesh mesh(level, parameter);
        // Three 32-bit indices, counted in bytes, also when the buffer was given and not
        // generated.
        EXPECT_EQ(mesh.GetIndexSize(), 12u);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& [buffer_id, components, normalized] = expected[i];
            // Shifted by one because attribute 0 belongs to the points.
            const auto attribute = ReadAttribute(mesh.GetId(), static_cast<GLuint>(i + 1));
            EXPECT_TRUE(attribute.enabled) << i + 1;
            EXPECT_EQ(attribute.components, components) << i + 1;
            EXPECT_EQ(attribute.normalized, normalized) << i + 1;
            EXPECT_EQ(attribute.buffer, GlNameOf(level, buffer_id)) << i + 1;
        }
        // The slot after the last expected one must be off: attribute 4 when everything is
        // present, attribute 2 for normals alone.
        EXPECT_FALSE(ReadAttribute(mesh.GetId(), static_cast<GLuint>(expected.size() + 1)).enabled);
    }
}

// One mesh uses one number for all its generated buffers, so their names can be matched to each
// other.
TEST_F(StaticMeshTest, GeneratedBuffersShareTheMeshNumber) {
    StaticMesh mesh(level_,
                    PointCloud(2, {GenerateEnum::GENERATE_COLOR, GenerateEnum::GENERATE_NORMAL,
                                   GenerateEnum::GENERATE_TEXTURE}));
    // The index buffer's number serves as the reference, and the other names must carry the same
    // one.
    const std::int64_t number = NumberOf(NameOf(mesh.GetIndexBufferId()));
    const std::string suffix = "." + std::to_string(number);
    EXPECT_EQ(NameOf(mesh.GetColorBufferId()), "Mesh.Buffer.Color" + suffix);
    EXPECT_EQ(NameOf(mesh.GetNormalBufferId()), "Mesh.Buffer.Normal" + suffix);
    EXPECT_EQ(NameOf(mesh.GetTextureBufferId()), "Mesh.Buffer.TexCoord" + suffix);
    EXPECT_EQ(NameOf(mesh.GetIndexBufferId()), "Mesh.Buffer.Index" + suffix);

    // Colours are white, normals point along -x, texture coordinates sit in the
    // middle (two per three floats of points).
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetColorBufferId()),
                ElementsAre(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetNormalBufferId()),
                ElementsAre(-1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f));
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetTextureBufferId()),
                ElementsAre(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_THAT(ReadBuffer<std::uint32_t>(level_, mesh.GetIndexBufferId()), ElementsAre(0u, 1u));

    // Listed in attribute order, so attribute i belongs to entry i - 1.
    const ObjectId generated[] = {mesh.GetColorBufferId(), mesh.GetNormalBufferId(),
                                  mesh.GetTextureBufferId()};
    for (GLuint i = 1; i <= 3; ++i) {
        const auto attribute = ReadAttribute(mesh.GetId(), i);
        EXPECT_TRUE(attribute.enabled);
        EXPECT_EQ(attribute.buffer, GlNameOf(level_, generated[i - 1]));
    }
    // With colours present at 1, the normals have moved to attribute 2.
    EXPECT_TRUE(ReadAttribute(mesh.GetId(), 2).normalized);

    // Four buffers were generated above, yet the number grows by one: it counts meshes, not
    // buffers.
    StaticMesh next(level_, PointCloud(1));
    EXPECT_EQ(NameOf(next.GetIndexBufferId()), "Mesh.Buffer.Index." + std::to_string(number + 1));
}

// When both an id and a generate entry name the same attribute, the given buffer wins.
TEST_F(StaticMeshTest, GivenBuffersAreNotReplacedByGeneratedOnes) {
    StaticMeshParameter parameter = PointCloud(3, {GenerateEnum::GENERATE_NORMAL});
    // Zeros differ from the generated normals, which start with -1.
    parameter.normal_buffer_id = AddBuffer(level_, "normals", std::vector<float>(9, 0.0f));
    StaticMesh mesh(level_, parameter);
    EXPECT_EQ(mesh.GetNormalBufferId(), parameter.normal_buffer_id);
    // Without colours the normals take attribute 1.
    EXPECT_EQ(ReadAttribute(mesh.GetId(), 1).buffer, GlNameOf(level_, parameter.normal_buffer_id));
}

// Each parameter breaks one requirement, so the message shows which check refused it.
TEST_F(StaticMeshTest, ConstructionErrors) {
    StaticMeshParameter no_points;
    EXPECT_EQ(ErrorOf([&] { StaticMesh(level_, no_points); }), "No point buffer specified.");

    // The generate list still asks for indices here; the primitive alone causes the refusal.
    StaticMeshParameter triangles = PointCloud(3);
    triangles.render_primitive_enum = SceneStaticMesh::TRIANGLE;
    EXPECT_EQ(ErrorOf([&] { StaticMesh(level_, triangles); }),
              "No index buffer and render type is not set to point.");

    // The reverse case: the primitive is right, but nothing asks for the indices to be generated.
    StaticMeshParameter no_generated_index = PointCloud(3);
    no_generated_index.generate.clear();
    EXPECT_EQ(ErrorOf([&] { StaticMesh(level_, no_generated_index); }),
              "No GENERATE_INDEX in the generate list.");

    StaticMeshParameter unknown_points;
    // An id this level has not handed out, so the lookup of the points fails and its message
    // reaches the caller.
    unknown_points.point_buffer_id = 999;
    EXPECT_EQ(ErrorOf([&] { StaticMesh(level_, unknown_points); }), "invalid map<K, T> key");
}

TEST_F(StaticMeshTest, FailedConstructionLeavesNoGeneratedBufferBehind) {
    StaticMesh before(level_, PointCloud(1));
    // Taken before the failure, as the mark against which the later mesh is measured.
    const std::int64_t number = NumberOf(NameOf(before.GetIndexBufferId()));

    StaticMeshParameter parameter = PointCloud(3, {GenerateEnum::GENERATE_COLOR});
    // The missing index buffer is refused only after the colours have been generated, which leaves
    // something to clean up.
    parameter.render_primitive_enum = SceneStaticMesh::TRIANGLE;
    EXPECT_THROW(StaticMesh(level_, parameter), std::runtime_error);
    // The colour buffer took the id after the points, and is gone again.
    EXPECT_THROW(level_.GetBufferFromId(parameter.point_buffer_id + 1), std::out_of_range);
    // A failed construction does not take over the buffers it was given. This differs from
    // destruction of a finished mesh, which removes them too.
    EXPECT_NO_THROW(level_.GetBufferFromId(parameter.point_buffer_id));

    // Only successful meshes advance the number.
    StaticMesh after(level_, PointCloud(1));
    EXPECT_EQ(NumberOf(NameOf(after.GetIndexBufferId())), number + 1);
}

// A constructed mesh owns the buffers it was given just as it owns the generated ones, so a buffer
// cannot outlive its mesh in the level.
TEST_F(StaticMeshTest, DestructionRemovesGivenAndGeneratedBuffersFromTheLevel) {
    StaticMeshParameter parameter = PointCloud(3, {GenerateEnum::GENERATE_COLOR});
    parameter.normal_buffer_id = AddBuffer(level_, "normals", std::vector<float>(9, 0.0f));
    // Held by pointer so that the destructor can run in the middle of the test.
    auto mesh = std::make_unique<StaticMesh>(level_, parameter);
    // Ids and names have to be collected now, since neither the mesh nor its level entries exist
    // after the reset.
    const std::vector<ObjectId> ids = {mesh->GetPointBufferId(), mesh->GetColorBufferId(),
                                       mesh->GetNormalBufferId(), mesh->GetIndexBufferId()};
    const std::string colour_name = NameOf(mesh->GetColorBufferId());
    const std::uint32_t vertex_array = mesh->GetId();
    // A name from glGenVertexArrays counts as a vertex array only once it has been bound, so this
    // also shows that it was put to use.
    EXPECT_TRUE(glIsVertexArray(vertex_array));

    mesh.reset();
    for (const ObjectId id : ids) {
        EXPECT_THROW(level_.GetBufferFromId(id), std::out_of_range) << id;
    }
    // Lookup by name answers 0 for a missing entry, whereas lookup of a buffer by id throws.
    EXPECT_EQ(level_.GetIdFromName("points"), 0);
    EXPECT_EQ(level_.GetIdFromName(colour_name), 0);
    EXPECT_FALSE(glIsVertexArray(vertex_array));
}

TEST_F(StaticMeshTest, DestroyingAMeshWhoseBufferIsAlreadyGoneOnlyWarns) {
    auto mesh = std::make_unique<StaticMesh>(level_, PointCloud(2));
    // The warning quotes this name in brackets.
    mesh->SetName("cloud");
    const ObjectId points = mesh->GetPointBufferId();
    const ObjectId indices = mesh->GetIndexBufferId();
    // Takes the buffer away behind the mesh's back, so the mesh still holds an id the level no
    // longer knows.
    level_.RemoveBuffer(points);

    EXPECT_NO_THROW(mesh.reset());
    // Reads the newest log entry only, so the warning must be the last thing logged during
    // destruction.
    EXPECT_EQ(Logger::GetInstance().GetLast(1).at(0).text,
              "Mesh [cloud] could not remove buffer #" + std::to_string(points) +
                  ": No buffer with id #" + std::to_string(points) + ".");
    // One failed removal does not end the cleanup; the index buffer is still taken out.
    EXPECT_THROW(level_.GetBufferFromId(indices), std::out_of_range);
}

TEST_F(StaticMeshTest, BindsItsVertexArrayUnlessLocked) {
    StaticMesh mesh(level_, PointCloud(1));
    // Asks OpenGL itself, so the check does not rely on what the mesh believes to be bound.
    auto bound = [] {
        GLint id = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &id);
        return static_cast<std::uint32_t>(id);
    };
    mesh.Bind();
    EXPECT_EQ(bound(), mesh.GetId());
    // While locked, UnBind does nothing and the vertex array stays current until UnlockBind.
    mesh.LockBind();
    mesh.UnBind();
    EXPECT_EQ(bound(), mesh.GetId());
    mesh.UnlockBind();
    mesh.UnBind();
    EXPECT_EQ(bound(), 0u);

    mesh.SetIndexSize(4);
    mesh.SetRenderPrimitive(SceneStaticMesh::LINE);
    EXPECT_EQ(mesh.GetIndexSize(), 4u);
    EXPECT_EQ(mesh.GetRenderPrimitive(), SceneStaticMesh::LINE);
}

}  // namespace
}  // namespace vessa::opengl
