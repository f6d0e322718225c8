/*
 * Feeds small OBJ and PLY texts to the two readers and checks the plain vertex and index data they
 * return, with no level or graphics context involved. Each test writes its input into a temporary
 * directory and hands the resulting path to a reader. OBJ input gives a list of meshes whose
 * vertices are not shared between triangles, so their indices simply count up. PLY input gives a
 * single mesh with separate columns for each attribute, and a column stays empty when the file
 * does not supply it properly.
 */
#include "engine/mesh_file_reader.h"

#include <numeric>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace vessa::file {
namespace {

using velorin::test::TempDir;

// Builds 0, 1, ..., n - 1, the index list expected whenever vertices are used once each and in
// order.
std::vector<std::uint32_t> Sequence(std::uint32_t n) {
    std::vector<std::uint32_t> values(n);
    std::iota(values.begin(), values.end(), 0u);
    return values;
}

// A unit cube of 12 triangles with one normal per face.
std::string CubeObj(const std::string& group_line) {
    std::string text =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
        "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 0 1 0\nvn -1 0 0\nvn 1 0 0\n" +
        group_line + "\n";
    // Corner numbers are 1-based, as OBJ requires, and the rows follow the order of the vn lines,
    // so row f uses normal f + 1.
    const int faces[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5},
                             {4, 8, 7, 3}, {1, 5, 8, 4}, {2, 3, 7, 6}};
    for (int f = 0; f < 6; ++f) {
        const auto& q = faces[f];
        // Cuts quad a b c d into a b c and a c d, which keeps the winding. The first row, 1 4 3 2,
        // becomes 1 4 3 and 1 3 2.
        for (const auto& tri :
             {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}}) {
            text += "f";
            // The double slash leaves the texture coordinate slot empty, so the first line reads
            // "f 1//1 4//1 3//1".
            for (int v : tri) text += " " + std::to_string(v) + "//" + std::to_string(f + 1);
            text += "\n";
        }
    }
    return text;
}

// GoogleTest builds a new fixture object for each test, so files written by one test are not seen
// by another.
class MeshFileReaderTest : public testing::Test {
  protected:
    TempDir dir_;
};

TEST_F(MeshFileReaderTest, ObjCubeGivesOneMeshOfUnsharedVertices) {
    const auto meshes = ReadObjFile(dir_.WriteFile("cube.obj", CubeObj("g hull")));
    ASSERT_EQ(meshes.size(), 1u);
    // 6 faces of 2 triangles with 3 corners make 36 vertices, although the file has only 8
    // positions.
    EXPECT_EQ(meshes[0].vertices.size(), 36u);
    EXPECT_EQ(meshes[0].indices, Sequence(36));
    // The first triangle is the z = 0 face, facing -z, at vertices 1, 4, 3.
    EXPECT_EQ(meshes[0].vertices[1].position, glm::vec3(0, 1, 0));
    EXPECT_EQ(meshes[0].vertices[1].normal, glm::vec3(0, 0, -1));
    // Vertex 35 is the last corner of the sixth face, whose normal is the last vn line.
    EXPECT_EQ(meshes[0].vertices[35].normal, glm::vec3(1, 0, 0));
    EXPECT_EQ(meshes[0].vertices[0].texture_coordinate, glm::vec2(0, 0));
}

TEST_F(MeshFileReaderTest, ObjGroupsBecomeMeshesInFileOrderAndQuadsAreTriangulated) {
    const auto meshes =
        ReadObjFile(dir_.WriteFile("two.obj",
                                   "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.25 0.75\n"
                                   "g first\nf 1/1 2/1 3/1 4/1\ng second\nf 1 2 3\n"));
    ASSERT_EQ(meshes.size(), 2u);
    // The four-cornered face becomes two triangles, hence 6 vertices.
    EXPECT_EQ(meshes[0].vertices.size(), 6u);
    EXPECT_EQ(meshes[0].indices, Sequence(6));
    // Corners are written as position/texture without a normal, so the texture coordinate is read
    // and the normal stays zero.
    EXPECT_EQ(meshes[0].vertices[2].texture_coordinate, glm::vec2(0.25f, 0.75f));
    EXPECT_EQ(meshes[0].vertices[2].normal, glm::vec3(0));
    EXPECT_EQ(meshes[1].vertices.size(), 3u);
    EXPECT_EQ(meshes[1].vertices[2].position, glm::vec3(1, 1, 0));
    // The second group names no texture coordinate, and the vt line used by the first group does
    // not leak into it.
    EXPECT_EQ(meshes[1].vertices[2].texture_coordinate, glm::vec2(0));
}

TEST_F(MeshFileReaderTest, ObjWithOnlyPositionsGivesAPointMesh) {
    const auto meshes = ReadObjFile(dir_.WriteFile("points.obj", "v 1 2 3\nv 4 5 6\nv 7 8 9\n"));
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(meshes[0].vertices.size(), 3u);
    EXPECT_EQ(meshes[0].vertices[2].position, glm::vec3(7, 8, 9));
    EXPECT_EQ(meshes[0].indices, Sequence(3));
}

TEST_F(MeshFileReaderTest, ObjLoaderErrorsAreThrown) {
    EXPECT_THROW(ReadObjFile(dir_.Path() / "missing.obj"), std::runtime_error);
    // The face refers to positions 2 and 9 while only one exists. The exception type is left open
    // here, unlike for the missing file.
    EXPECT_ANY_THROW(ReadObjFile(dir_.WriteFile("bad.obj", "v 0 0 0\nf 1 2 9\n")));
}

TEST_F(MeshFileReaderTest, PlyPointCloudGetsSequentialIndicesAndScaledByteColours) {
    const auto mesh = ReadPlyFile(dir_.WriteFile(
        "cloud.ply",
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty "
        "float z\n"
        "property uchar r\nproperty uchar g\nproperty uchar b\nproperty double u\nproperty double "
        "v\n"
        "end_header\n0 0 0 0 255 0 0.5 1\n1 0 0 255 0 0 0 0\n0 1 0 0 0 255 1 0.25\n"));
    ASSERT_EQ(mesh.points.size(), 3u);
    EXPECT_EQ(mesh.points[2], glm::vec3(0, 1, 0));
    ASSERT_EQ(mesh.colors.size(), 3u);
    // Byte colours are divided by 255, so 0 255 0 becomes (0, 1, 0).
    EXPECT_EQ(mesh.colors[0], glm::vec3(0, 1, 0));
    EXPECT_EQ(mesh.colors[1], glm::vec3(1, 0, 0));
    // The u and v columns are doubles in the file and end up as floats in the mesh.
    EXPECT_EQ(mesh.texture_coordinates.at(2), glm::vec2(1, 0.25f));
    EXPECT_TRUE(mesh.normals.empty());
    // There is no face element, so the three points are numbered in order.
    EXPECT_EQ(mesh.indices, Sequence(3));
}

TEST_F(MeshFileReaderTest, PlyLongColourNamesFacesAndOtherTypes) {
    const auto mesh = ReadPlyFile(
        dir_.WriteFile("faces.ply",
                       "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float "
                       "y\nproperty float z\n"
                       "property float red\nproperty float green\nproperty float blue\nproperty "
                       "int nx\nproperty float ny\n"
                       "property float nz\nproperty float s\nproperty float t\n"
                       "element face 2\nproperty list uchar uint vertex_indices\nend_header\n"
                       "0 0 0 0.5 0.5 0.5 1 0 0 0 0\n1 0 0 1 1 1 1 0 0 1 0\n1 1 0 0 0 0 1 0 0 1 "
                       "1\n0 1 0 1 0 1 1 0 0 0 1\n"
                       "4 0 1 2 3\n3 3 2 0\n"));
    EXPECT_EQ(mesh.colors.at(0), glm::vec3(0.5f));
    EXPECT_TRUE(mesh.normals.empty()) << "an int nx gives an empty column";
    EXPECT_EQ(mesh.texture_coordinates.at(3), glm::vec2(0, 1));
    // Face lists are joined as they stand: the quad keeps its 4 indices, is not split into
    // triangles, and is followed by the 3 of the second face.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 3, 2, 0}));
}

TEST_F(MeshFileReaderTest, PlyWithAShortGroupOrBadFacesKeepsWhatIsSound) {
    // The header has x and y but no z, and its face list is called corners instead of
    // vertex_indices.
    const auto mesh = ReadPlyFile(dir_.WriteFile(
        "odd.ply",
        "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
        "element face 1\nproperty list uchar int corners\nend_header\n1 2\n3 4\n3 0 1 1\n"));
    EXPECT_TRUE(mesh.points.empty()) << "no z column: no points, and no read past the end";
    EXPECT_TRUE(mesh.indices.empty());
}

TEST_F(MeshFileReaderTest, PlyWithoutVertexElementFails) {
    const auto path =
        dir_.WriteFile("novertex.ply",
                       "ply\nformat ascii 1.0\nelement point 1\nproperty float x\nend_header\n1\n");
    try {
        ReadPlyFile(path);
        FAIL();
    } catch (const std::runtime_error& e) {
        // The file has an element, but it is called point, and the message names the one that was
        // looked for.
        EXPECT_STREQ(e.what(), "PLY: no element named \"vertex\".");
    }
}

}  // namespace
}  // namespace vessa::file
