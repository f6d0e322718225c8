/*
 * Loads OBJ and PLY files into a Level and checks what ends up there: GPU buffers, meshes, scene
 * nodes, material entries and the names and ids that tie them together. The fixture supplies a
 * temporary working directory and a level holding one material. Each test writes an asset file,
 * loads it by relative path, then follows the returned node id to its mesh and reads the buffers
 * back. An id of 0 stands for "nothing" throughout, both for an unused buffer and for a name that
 * is not registered. Failed loads are also checked for leaving the mesh name unregistered.
 */
#include "engine/mesh_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/file.h"
#include "engine/level.h"
#include "engine/opengl/material.h"
#include "tests/engine/opengl/mesh_inspection.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace vessa::file {
namespace {

using opengl::test::ReadBuffer;
using proto::SceneStaticMesh;
using testing::ElementsAre;
using testing::ElementsAreArray;
using velorin::test::ScopedWorkingDirectory;
using velorin::test::TempDir;

// Builds 0, 1, ..., n - 1, the expected indices for unshared OBJ vertices and for PLY files
// without faces.
std::vector<std::uint32_t> Sequence(std::uint32_t n) {
    std::vector<std::uint32_t> values(n);
    std::iota(values.begin(), values.end(), 0u);
    return values;
}

// A unit cube of 12 triangles in one group, one normal and texture coordinate
// per face.
std::string CubeObj() {
    // The vt lines differ per face, from 0 to 1 in steps of 0.2, so a texture coordinate read back
    // tells which face it came from.
    std::string text =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
        "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 0 1 0\nvn -1 0 0\nvn 1 0 0\n"
        "vt 0 0\nvt 0.2 0\nvt 0.4 0\nvt 0.6 0\nvt 0.8 0\nvt 1 0\ng box\n";
    // Corner numbers are 1-based and the rows follow the order of the vn and vt lines, so row f
    // uses entry f + 1 of both.
    const int faces[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5},
                             {4, 8, 7, 3}, {1, 5, 8, 4}, {2, 3, 7, 6}};
    for (int f = 0; f < 6; ++f) {
        const auto& q = faces[f];
        // Cuts quad a b c d into a b c and a c d, keeping the winding.
        for (const auto& triangle :
             {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}}) {
            text += "f";
            for (int v : triangle) {
                // Corners are written as position/texture/normal. The first triangle becomes "f
                // 1/1/1 4/1/1 3/1/1".
                text += " " + std::to_string(v) + "/" + std::to_string(f + 1) + "/" +
                        std::to_string(f + 1);
            }
            text += "\n";
        }
    }
    return text;
}

// Binary PLY content in either byte order.
class BinaryPly {
  public:
    // The header argument holds only element and property lines, each ending in a newline. The
    // format line and end_header are added here, and the values appended by Put must follow the
    // declared order.
    BinaryPly(bool big_endian, const std::string& header)
        : big_endian_(big_endian),
          text_("ply\nformat " +
                std::string(big_endian ? "binary_big_endian" : "binary_little_endian") + " 1.0\n" +
                header + "end_header\n") {}

    // Appends the raw bytes of one value. The argument's type decides how many bytes are written,
    // so it must match the property type in the header: 1.0f gives 4 bytes, 1.0 gives 8 and a
    // plain 0 is an int. Returning the object allows calls to be chained.
    template <typename Value>
    BinaryPly& Put(Value value) {
        char bytes[sizeof(Value)];
        std::memcpy(bytes, &value, sizeof(Value));
        // Reverses only when the file's order differs from the machine's. Big-endian output on a
        // little-endian host compares true with true and reverses; little-endian output there
        // compares false with true and does not.
        if (big_endian_ == (std::endian::native == std::endian::little)) {
            std::reverse(bytes, bytes + sizeof(Value));
        }
        // The explicit length keeps zero bytes, which a C-string append would stop at.
        text_.append(bytes, sizeof(Value));
        return *this;
    }
    const std::string& Text() const { return text_; }

  private:
    bool big_endian_;
    std::string text_;
};

// Each test gets its own level, directory and material. The base class is constructed before these
// members and destroyed after them, and the check for GL errors runs after every test body.
class MeshFileTest : public velorin::test::GlContextTest {
  protected:
    // Members are initialised in declaration order, so dir_ already exists when its path is used
    // here.
    MeshFileTest() : working_directory_(dir_.Path()) {
        auto material = std::make_unique<opengl::Material>();
        material->SetName("paint");
        material_id_ = level_.AddMaterial(std::move(material));
    }
    void TearDown() override { ExpectNoGlError(); }

    // A missing name turns into "(none)", so a failed comparison prints readable text instead of
    // throwing on an empty optional.
    std::string NameOf(ObjectId id) { return level_.GetNameFromId(id).value_or("(none)"); }
    // Goes from node id to node, from the node to its mesh id and from there to the mesh. The
    // reference points at an object reached through level_, so it must not outlive the fixture.
    const StaticMeshInterface& MeshOfNode(ObjectId node_id) {
        return level_.GetStaticMeshFromId(level_.GetSceneNodeFromId(node_id).GetLocalMesh());
    }

    // The order of these members matters: the level is destroyed first, then the working-directory
    // scope ends, and the directory object goes last.
    TempDir dir_;
    ScopedWorkingDirectory working_directory_;
    Level level_;
    ObjectId material_id_ = 0;
};

// --- OBJ ---------------------------------------------------------------------

TEST_F(MeshFileTest, ObjCubeBecomesOneMeshWithItsBuffersAndNode) {
    dir_.WriteFile("asset/model/cube.obj", CubeObj());
    const auto node_ids = LoadStaticMeshesFromFile(level_, "asset/model/cube.obj", "box", "paint");
    ASSERT_EQ(node_ids.size(), 1u);
    // OBJ names carry the mesh's position in the file, since one file can give several meshes:
    // "box" becomes mesh "box.0" and node "Node.box.0".
    EXPECT_EQ(NameOf(node_ids[0]), "Node.box.0");
    const StaticMeshInterface& mesh = MeshOfNode(node_ids[0]);
    EXPECT_EQ(mesh.GetName(), "box.0");
    EXPECT_EQ(NameOf(mesh.GetPointBufferId()), "box.0.point");
    EXPECT_EQ(NameOf(mesh.GetNormalBufferId()), "box.0.normal");
    EXPECT_EQ(NameOf(mesh.GetTextureBufferId()), "box.0.texture");
    EXPECT_EQ(NameOf(mesh.GetIndexBufferId()), "box.0.index");
    // No colour buffer is attached to an OBJ mesh, so the id is 0.
    EXPECT_EQ(mesh.GetColorBufferId(), 0);
    EXPECT_EQ(mesh.GetRenderPrimitive(), SceneStaticMesh::TRIANGLE);
    // Buffers point, normal, texture, index, then the mesh, then the node.
    EXPECT_EQ(mesh.GetNormalBufferId(), mesh.GetPointBufferId() + 1);
    EXPECT_EQ(mesh.GetTextureBufferId(), mesh.GetPointBufferId() + 2);
    EXPECT_EQ(mesh.GetIndexBufferId(), mesh.GetPointBufferId() + 3);
    // If the point buffer has id n, the index buffer has n + 3, the mesh n + 4 and the node n + 5.
    // Registering anything else in between would break this.
    EXPECT_EQ(node_ids[0], mesh.GetPointBufferId() + 5);

    EXPECT_EQ(ReadBuffer<std::uint32_t>(level_, mesh.GetIndexBufferId()), Sequence(36));
    // The index size is in bytes, not in elements: 36 indices of 4 bytes are 144.
    EXPECT_EQ(mesh.GetIndexSize(), 36 * sizeof(std::uint32_t));
    const auto points = ReadBuffer<float>(level_, mesh.GetPointBufferId());
    const auto normals = ReadBuffer<float>(level_, mesh.GetNormalBufferId());
    const auto texture = ReadBuffer<float>(level_, mesh.GetTextureBufferId());
    // 36 vertices take 3 floats each for position and normal, 108, and 2 each for texture
    // coordinates, 72.
    ASSERT_EQ(points.size(), 108u);
    ASSERT_EQ(normals.size(), 108u);
    ASSERT_EQ(texture.size(), 72u);
    // Second vertex of the first triangle: corner 4 of the -z face.
    EXPECT_THAT(std::vector<float>(points.begin() + 3, points.begin() + 6), ElementsAre(0, 1, 0));
    EXPECT_THAT(std::vector<float>(normals.begin() + 3, normals.begin() + 6),
                ElementsAre(0, 0, -1));
    // Last vertex: the +x face, texture coordinate 6.
    EXPECT_THAT(std::vector<float>(normals.end() - 3, normals.end()), ElementsAre(1, 0, 0));
    EXPECT_THAT(std::vector<float>(texture.end() - 2, texture.end()), ElementsAre(1, 0));

    // The entry pairs the material with the node's id, not with the mesh's.
    EXPECT_THAT(
        level_.GetMeshMaterialList(),
        ElementsAre(MeshMaterialEntry{node_ids[0], SceneStaticMesh::PER_FRAME, material_id_}));
}

TEST_F(MeshFileTest, ObjGroupsQuadsAndBarePositions) {
    dir_.WriteFile("asset/model/two.obj",
                   "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\ng quad\nf 1 2 3 4\ng triangle\nf 1 2 3\n");
    dir_.WriteFile("asset/model/points.obj", "v 1 2 3\nv 4 5 6\nv 7 8 9\n");
    // The empty last argument means no material is asked for, even though the level holds "paint".
    const auto two = LoadStaticMeshesFromFile(level_, "asset/model/two.obj", "two", "");
    ASSERT_EQ(two.size(), 2u);
    // File order; the quad is split into two triangles by the library.
    EXPECT_EQ(NameOf(two[0]), "Node.two.0");
    EXPECT_EQ(NameOf(two[1]), "Node.two.1");
    EXPECT_EQ(ReadBuffer<std::uint32_t>(level_, MeshOfNode(two[0]).GetIndexBufferId()),
              Sequence(6));
    EXPECT_EQ(ReadBuffer<std::uint32_t>(level_, MeshOfNode(two[1]).GetIndexBufferId()),
              Sequence(3));
    // Without normals and texture coordinates the buffers hold zeros.
    EXPECT_THAT(ReadBuffer<float>(level_, MeshOfNode(two[1]).GetNormalBufferId()),
                ElementsAreArray(std::vector<float>(9, 0.0f)));

    // A file with neither groups nor faces still gives one mesh, with each position as a vertex.
    const auto points = LoadStaticMeshesFromFile(level_, "asset/model/points.obj", "dots", "");
    ASSERT_EQ(points.size(), 1u);
    const StaticMeshInterface& mesh = MeshOfNode(points[0]);
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetPointBufferId()),
                ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(ReadBuffer<std::uint32_t>(level_, mesh.GetIndexBufferId()), Sequence(3));

    // No material name, or one that does not resolve: material 0.
    for (const auto& entry : level_.GetMeshMaterialList()) EXPECT_EQ(entry.material_id, 0);
    // The same file can be loaded again because the new base name keeps the registered names
    // distinct.
    const auto lost = LoadStaticMeshesFromFile(level_, "asset/model/points.obj", "lost", "none");
    EXPECT_EQ(level_.GetMeshMaterialList().back(),
              (MeshMaterialEntry{lost.at(0), SceneStaticMesh::PER_FRAME, 0}));
}

TEST_F(MeshFileTest, ObjLoaderErrorsPropagate) {
    dir_.WriteFile("asset/model/bad.obj", "v 0 0 0\nf 1 2 9\n");
    // Calls the OBJ loader directly with a full path, without the choice by extension.
    EXPECT_ANY_THROW(
        LoadStaticMeshesFromObjFile(level_, dir_.Path() / "asset/model/bad.obj", "bad", ""));
    // "bad.0" would be the first mesh's name, so 0 shows that it was not registered.
    EXPECT_EQ(level_.GetIdFromName("bad.0"), 0);
}

// --- PLY ---------------------------------------------------------------------

TEST_F(MeshFileTest, PlyPointCloudWithoutFacesGetsSequentialIndices) {
    dir_.WriteFile("asset/model/cloud.ply",
                   "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                   "property float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n");
    const auto node_ids = LoadStaticMeshesFromFile(level_, "asset/model/cloud.ply", "cloud", "");
    ASSERT_EQ(node_ids.size(), 1u);
    // A PLY file gives a single mesh, so its names have no number, unlike the OBJ ones.
    EXPECT_EQ(NameOf(node_ids[0]), "Node.cloud");
    const StaticMeshInterface& mesh = MeshOfNode(node_ids[0]);
    EXPECT_EQ(mesh.GetName(), "cloud");
    EXPECT_EQ(ReadBuffer<std::uint32_t>(level_, mesh.GetIndexBufferId()), Sequence(4));
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetPointBufferId()),
                ElementsAre(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1));
    // Every buffer is registered; the mesh uses only those with data.
    EXPECT_EQ(mesh.GetColorBufferId(), 0);
    EXPECT_EQ(mesh.GetNormalBufferId(), 0);
    EXPECT_EQ(mesh.GetTextureBufferId(), 0);
    for (const char* kind : {"point", "color", "normal", "texture", "index"}) {
        EXPECT_NE(level_.GetIdFromName(std::string("cloud.") + kind), 0) << kind;
    }
    // The five buffers take consecutive ids in the order of the list above, which puts index 4
    // after point. The unused ones take up ids too.
    EXPECT_EQ(level_.GetIdFromName("cloud.index"), level_.GetIdFromName("cloud.point") + 4);
    EXPECT_EQ(level_.GetMeshMaterialList().at(0).material_id, 0);
}

TEST_F(MeshFileTest, PlyLittleEndianByteColoursBecomeZeroToOne) {
    // Each vertex takes 15 bytes, three 4-byte floats and three single colour bytes, so the
    // colours leave the next vertex's floats unaligned.
    BinaryPly ply(false,
                  "element vertex 2\nproperty float x\nproperty float y\nproperty float z\n"
                  "property uchar r\nproperty uchar g\nproperty uchar b\n");
    ply.Put(1.0f)
        .Put(2.0f)
        .Put(3.0f)
        .Put(std::uint8_t{0})
        .Put(std::uint8_t{255})
        .Put(std::uint8_t{0});
    ply.Put(4.0f)
        .Put(5.0f)
        .Put(6.0f)
        .Put(std::uint8_t{255})
        .Put(std::uint8_t{0})
        .Put(std::uint8_t{255});
    dir_.WriteFile("asset/model/little.ply", ply.Text());
    const auto node_ids =
        LoadStaticMeshesFromFile(level_, "asset/model/little.ply", "little", "paint");
    const StaticMeshInterface& mesh = MeshOfNode(node_ids.at(0));
    EXPECT_EQ(mesh.GetColorBufferId(), level_.GetIdFromName("little.color"));
    // 255 becomes 1 and 0 stays 0, giving (0, 1, 0) and (1, 0, 1) as floats.
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetColorBufferId()), ElementsAre(0, 1, 0, 1, 0, 1));
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetPointBufferId()), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(level_.GetMeshMaterialList().at(0),
              (MeshMaterialEntry{node_ids[0], SceneStaticMesh::PER_FRAME, material_id_}));
}

TEST_F(MeshFileTest, PlyBigEndianDoublesLongColourNamesNormalsAndFaces) {
    // Covers the other spellings and types together: double positions, red/green/blue instead of
    // r/g/b, s/t for texture coordinates, and vertex_index for the face list.
    BinaryPly ply(true,
                  "element vertex 3\nproperty double x\nproperty double y\nproperty double z\n"
                  "property float red\nproperty float green\nproperty float blue\n"
                  "property float nx\nproperty float ny\nproperty float nz\n"
                  "property float s\nproperty float t\n"
                  "element face 2\nproperty list uchar int vertex_index\n");
    // Values depend on v so that mixed-up vertices or columns show. For v = 2 the position is
    // (2.5, 0, -1), the colour (0.5, 0.5, 1) and the texture coordinate (2, -1).
    for (int v = 0; v < 3; ++v) {
        const float f = static_cast<float>(v);
        ply.Put(static_cast<double>(v) + 0.5).Put(0.0).Put(-1.0);
        ply.Put(f / 4).Put(0.5f).Put(1.0f);
        ply.Put(0.0f).Put(0.0f).Put(1.0f);
        ply.Put(f).Put(1.0f - f);
    }
    // Each face is a one-byte count followed by that many 4-byte ints, matching "list uchar int".
    ply.Put(std::uint8_t{3}).Put(0).Put(1).Put(2);
    // The second face runs backwards, so the check below also proves that corner order is kept.
    ply.Put(std::uint8_t{3}).Put(2).Put(1).Put(0);
    dir_.WriteFile("asset/model/big.ply", ply.Text());
    const StaticMeshInterface& mesh =
        MeshOfNode(LoadStaticMeshesFromFile(level_, "asset/model/big.ply", "big", "").at(0));
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetPointBufferId()),
                ElementsAre(0.5f, 0, -1, 1.5f, 0, -1, 2.5f, 0, -1));
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetColorBufferId()),
                ElementsAre(0, 0.5f, 1, 0.25f, 0.5f, 1, 0.5f, 0.5f, 1));
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetNormalBufferId()),
                ElementsAre(0, 0, 1, 0, 0, 1, 0, 0, 1));
    EXPECT_THAT(ReadBuffer<float>(level_, mesh.GetTextureBufferId()),
                ElementsAre(0, 1, 1, 0, 2, -1));
    EXPECT_THAT(ReadBuffer<std::uint32_t>(level_, mesh.GetIndexBufferId()),
                ElementsAre(0, 1, 2, 2, 1, 0));
}

TEST_F(MeshFileTest, PlyErrors) {
    // The face uses indices 0, 1 and 2, but two vertices allow only 0 and 1.
    dir_.WriteFile("asset/model/past.ply",
                   "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
                   "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                   "end_header\n0 0 0\n1 1 1\n3 0 1 2\n");
    dir_.WriteFile("asset/model/novertex.ply",
                   "ply\nformat ascii 1.0\nelement point 1\nproperty float x\nend_header\n1\n");
    // Two float vertices need 8 bytes of data, and only 2 follow the header.
    dir_.WriteFile("asset/model/cut.ply",
                   "ply\nformat binary_little_endian 1.0\nelement vertex 2\nproperty float x\n"
                   "end_header\n\x01\x02");
    // The error message contains the path as FindFile resolves it, so the expected text is built
    // from the same lookup. The file must already be written at this point.
    const std::filesystem::path past = FindFile("asset/model/past.ply");
    struct Case {
        const char* path;
        // Left empty when only the "PLY: " prefix of the message is to be checked.
        std::string error;
    };
    for (const Case& c : {
             Case{"asset/model/past.ply",
                  "PLY: index 2 of " + past.string() + " is past its 2 points."},
             Case{"asset/model/novertex.ply", "PLY: no element named \"vertex\"."},
             Case{"asset/model/cut.ply", ""},
         }) {
        SCOPED_TRACE(c.path);
        try {
            LoadStaticMeshesFromFile(level_, c.path, "bad", "");
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            if (c.error.empty()) {
                EXPECT_THAT(e.what(), testing::StartsWith("PLY: "));
            } else {
                EXPECT_EQ(e.what(), c.error);
            }
        }
        // PLY meshes take the base name itself, so "bad" must still be free after each failure.
        // The cases share that name.
        EXPECT_EQ(level_.GetIdFromName("bad"), 0);
    }
}

// --- Dispatch and names ------------------------------------------------------

TEST_F(MeshFileTest, OnlyExactLowerCaseExtensionsAreLoaded) {
    // The last name is only a leading dot and letters, which std::filesystem regards as a file
    // name without an extension.
    for (const char* name :
         {"asset/model/cube.OBJ", "asset/model/cube.Ply", "asset/model/cube", "asset/model/.obj"}) {
        SCOPED_TRACE(name);
        // The content is a valid cube in every case, so an empty result can only come from the
        // name.
        dir_.WriteFile(name, CubeObj());
        EXPECT_TRUE(LoadStaticMeshesFromFile(level_, name, "cube", "").empty());
        EXPECT_EQ(level_.GetIdFromName("cube.0"), 0);
    }
    try {
        // The same kind of unsupported extension, but without a file: this throws instead of
        // returning an empty list, so the lookup comes before the extension is judged.
        LoadStaticMeshesFromFile(level_, "asset/model/none.txt", "none", "");
        FAIL() << "a missing file is searched for first";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not find any element: [asset/model/none.txt].");
    }
}

TEST_F(MeshFileTest, NamesAreReservedAndParentsResolvedInTheLevel) {
    dir_.WriteFile("asset/model/cube.obj", CubeObj());
    const auto node_ids = LoadStaticMeshesFromFile(level_, "asset/model/cube.obj", "box", "");
    try {
        LoadStaticMeshesFromFile(level_, "asset/model/cube.obj", "box", "");
        FAIL() << "loaded twice under one name";
    } catch (const std::runtime_error& e) {
        // The clash is reported for the mesh name, although the buffer names of a second load
        // would repeat as well.
        EXPECT_STREQ(e.what(), "Name: box.0 is already in!");
    }
    NodeInterface& node = level_.GetSceneNodeFromId(node_ids.at(0));
    // Setting an unknown parent is accepted. The name is looked up only when the model matrix is
    // requested, which is why this call stands outside the try block.
    node.SetParentName("ghost");
    try {
        node.GetLocalModel(0.0);
        FAIL() << "an unknown parent resolved";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no id for name: ghost");
    }
}

}  // namespace
}  // namespace vessa::file
