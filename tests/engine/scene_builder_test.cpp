/*
 * Builds levels from JSON scene trees and checks the nodes, meshes, buffers and draw entries that
 * result, or the text of the error. SceneJson wraps a scene tree in a level that already has a
 * program and a material "m", so a test writes only the part it is about. Results are found by
 * name through GetIdFromName, where 0 means that the name is not there. Tests that load mesh files
 * write them under asset/model before building, and the last two tests also fill proto messages
 * directly to reach the builder without JSON.
 */
#include "engine/scene_builder.h"

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/file.h"
#include "engine/node_camera.h"
#include "engine/node_light.h"
#include "engine/node_static_mesh.h"
#include "tests/engine/level_builder_fixture.h"
#include "tests/support/error_of.h"

namespace vessa::test {
namespace {

using proto::SceneStaticMesh;
using testing::ElementsAre;
using testing::StartsWith;
using velorin::test::ErrorOf;

// A level with the default texture, a program "p", a material "m" drawing with
// it, and the scene tree given.
std::string SceneJson(const std::string& scene_tree) {
    // The text passed to LevelJson is a run of members without outer braces, while scene_tree must
    // be a complete JSON object, "{}" for an empty one, because it becomes the value of the last
    // member.
    return LevelJson(R"("programs": [{"name": "p", "shader": "flat",
                                      "inputSceneType": {"value": "SCENE"}}],
                        "materials": [{"name": "m", "programName": "p"}],
                        "sceneTree": )" +
                     scene_tree);
}

// Compares element by element with a tolerance, since rotations built from a quaternion and from
// an angle differ in rounding. glm indexes the column first, which the failure text follows.
void ExpectNear(const glm::mat4& actual, const glm::mat4& expected) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5f) << "column " << c << ", row " << r;
        }
    }
}

// OBJ text of one triangle per group, for the groups named.
std::string TrianglesObj(const std::vector<std::string>& groups) {
    // All groups reuse the same three vertices: OBJ face indices start at 1 and count through the
    // whole file, not per group. An empty list gives vertices without a face.
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (const std::string& group : groups) text += "g " + group + "\nf 1 2 3\n";
    return text;
}

TEST_F(LevelBuilderTest, SceneMatricesAreFixedRotatingOrIdentity) {
    // A quarter turn per second about z.
    const float half = std::sqrt(0.5f);
    // A quaternion holds the cosine and sine of half the angle. Both are sqrt(0.5) at 45 degrees,
    // so w and z together mean a turn of 90 degrees about z. std::to_string writes 0.707107, close
    // enough for the tolerance of ExpectNear.
    const auto level =
        Build(SceneJson(R"({"defaultRootName": "root", "sceneMatrices": [
        {"name": "root", "quaternion": {"w": )" +
                        std::to_string(half) + R"(, "z": )" + std::to_string(half) + R"(}},
        {"name": "arm", "parent": "root", "matrix": {"m11": 1, "m22": 1, "m33": 1, "m44": 1,
                                                     "m41": 2}},
        {"name": "both", "matrix": {"m11": 1, "m22": 1, "m33": 1, "m44": 1, "m43": 5},
                         "quaternion": {"w": 0, "x": 1}},
        {"name": "plain"}]})"));
    EXPECT_EQ(level->GetRootNodeId(), level->GetIdFromName("root"));
    const glm::mat4 quarter = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {0, 0, 1});
    // The matrix field m41 is expected to end up as the x translation, and m43 as the z
    // translation of "both" further down.
    const glm::mat4 step = glm::translate(glm::mat4(1.0f), {2, 0, 0});
    // Without the explicit return type the lambda would deduce a value and try to copy the node
    // instead of referring to it.
    auto node = [&](const char* name) -> NodeInterface& {
        return level->GetSceneNodeFromId(level->GetIdFromName(name));
    };
    // The argument is the time: at 0 the rotating node has not turned yet, and at 1 it has made
    // its quarter turn.
    ExpectNear(node("root").GetLocalModel(0.0), glm::mat4(1.0f));
    ExpectNear(node("root").GetLocalModel(1.0), quarter);
    // The parent's matrix stands on the left, so the arm is shifted first and then turned with the
    // root: its origin (2, 0, 0) is at (0, 2, 0) after one second.
    ExpectNear(node("arm").GetLocalModel(1.0), quarter * step);
    EXPECT_EQ(node("arm").GetParentName(), "root");
    // The matrix wins over the quaternion and does not turn.
    ExpectNear(node("both").GetLocalModel(1.0), glm::translate(glm::mat4(1.0f), {0, 0, 5}));
    ExpectNear(node("plain").GetLocalModel(3.0), glm::mat4(1.0f));
}

TEST_F(LevelBuilderTest, BuiltInMeshNodesShareTheLastPrimitive) {
    // Nodes "a" and "b" refer to the same built-in cube, one asking for TRIANGLE and the other for
    // LINE. The primitive is kept on the mesh and not on the node, so the node built later decides
    // for both.
    const auto level = Build(SceneJson(R"({"sceneMatrices": [{"name": "root"}],
        "sceneStaticMeshes": [
          {"name": "a", "parent": "root", "meshEnum": "CUBE", "materialName": "m",
           "renderPrimitiveEnum": "TRIANGLE", "renderTimeEnum": "PRE_RENDER"},
          {"name": "b", "meshEnum": "CUBE", "materialName": "m", "renderPrimitiveEnum": "LINE"},
          {"name": "c", "meshEnum": "QUAD", "materialName": "m", "renderPrimitiveEnum": "POINT"},
          {"name": "clear", "parent": "root", "cleanBuffer": {"values": ["CLEAR_COLOR", 2, 0]},
           "renderTimeEnum": "PRE_RENDER"}]})"));
    const ObjectId a = level->GetIdFromName("a"), b = level->GetIdFromName("b"),
                   c = level->GetIdFromName("c"), clear = level->GetIdFromName("clear");
    const ObjectId m = level->GetIdFromName("m");
    EXPECT_EQ(level->GetSceneNodeFromId(a).GetLocalMesh(), level->GetCubeMeshId());
    EXPECT_EQ(level->GetSceneNodeFromId(b).GetLocalMesh(), level->GetCubeMeshId());
    EXPECT_EQ(level->GetSceneNodeFromId(c).GetLocalMesh(), level->GetQuadMeshId());
    EXPECT_EQ(level->GetStaticMeshFromId(level->GetCubeMeshId()).GetRenderPrimitive(),
              SceneStaticMesh::LINE)
        << "both cube nodes draw as lines";
    EXPECT_EQ(level->GetStaticMeshFromId(level->GetQuadMeshId()).GetRenderPrimitive(),
              SceneStaticMesh::POINT);
    EXPECT_EQ(level->GetSceneNodeFromId(a).GetParentName(), "root");

    // The cast to a reference throws std::bad_cast if the node is of another kind, which fails the
    // test.
    const auto& clean = dynamic_cast<const NodeStaticMesh&>(level->GetSceneNodeFromId(clear));
    EXPECT_EQ(clean.GetLocalMesh(), 0);
    // The listed values are merged into one set of flags: 2 and 0 give 2, and CLEAR_COLOR supplies
    // the rest of 3. The JSON may mix enum names and numbers.
    EXPECT_EQ(clean.GetCleanFlags(), 3);
    EXPECT_EQ(clean.GetParentName(), "") << "clean-buffer nodes get no parent";

    // The entries must come in the order in which the nodes are listed. Nodes "b" and "c" name no
    // render time and end up as PER_FRAME; the clean-buffer node has no material, hence the 0.
    EXPECT_THAT(level->GetMeshMaterialList(),
                ElementsAre(MeshMaterialEntry{a, SceneStaticMesh::PRE_RENDER, m},
                            MeshMaterialEntry{b, SceneStaticMesh::PER_FRAME, m},
                            MeshMaterialEntry{c, SceneStaticMesh::PER_FRAME, m},
                            MeshMaterialEntry{clear, SceneStaticMesh::PRE_RENDER, 0}));
}

TEST_F(LevelBuilderTest, CamerasAndLights) {
    // Coordinates left out of a vector count as 0, so {"z": 5} is (0, 0, 5) and {"x": 1} as a
    // colour is (1, 0, 0).
    const auto level = Build(SceneJson(R"({"defaultCameraName": "eye",
        "sceneCameras": [{"name": "eye", "position": {"z": 5}, "target": {"z": -1},
                          "up": {"y": 1}, "fovDegrees": 60, "aspectRatio": 2,
                          "nearClip": 0.1, "farClip": 100}],
        "sceneLights": [
          {"name": "lamp", "lightType": "POINT", "position": {"x": 1, "y": 2, "z": 3},
           "color": {"x": 1}},
          {"name": "sun", "lightType": "DIRECTIONAL", "direction": {"y": -1},
           "color": {"y": 0.5}}]})"));
    EXPECT_EQ(level->GetCameraId(), level->GetIdFromName("eye"));
    EXPECT_EQ(level->GetCamera().GetPosition(), glm::vec3(0, 0, 5));
    EXPECT_EQ(level->GetCamera().GetFront(), glm::vec3(0, 0, -1));

    const auto& lamp =
        dynamic_cast<const NodeLight&>(level->GetSceneNodeFromId(level->GetIdFromName("lamp")));
    // The light type comes back as a plain number, 2 for POINT and 3 for DIRECTIONAL. SceneErrors
    // shows the neighbours 1 and 4, AMBIENT and SPOT, being refused.
    EXPECT_EQ(lamp.GetLightType(), 2);
    EXPECT_EQ(lamp.GetPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(lamp.GetColor(), glm::vec3(1, 0, 0));
    const auto& sun =
        dynamic_cast<const NodeLight&>(level->GetSceneNodeFromId(level->GetIdFromName("sun")));
    EXPECT_EQ(sun.GetLightType(), 3);
    EXPECT_EQ(sun.GetDirection(), glm::vec3(0, -1, 0));
    EXPECT_EQ(sun.GetColor(), glm::vec3(0, 0.5f, 0));
}

TEST_F(LevelBuilderTest, PluginMeshGetsFourEmptyStreamBuffers) {
    const auto level = Build(SceneJson(R"({"sceneStaticMeshes": [
        {"name": "cloud", "parent": "root", "multiPlugin": {"plugins": [{"name": "points"}]},
         "materialName": "m", "renderPrimitiveEnum": "LINE", "renderTimeEnum": "PRE_RENDER"}],
        "sceneMatrices": [{"name": "root"}]})"));
    // The node keeps the plain name "cloud"; its mesh and buffers get that name behind a prefix,
    // so all of them can be found from the node's name.
    const ObjectId mesh_id = level->GetIdFromName("mesh.cloud");
    const StaticMeshInterface& mesh = level->GetStaticMeshFromId(mesh_id);
    EXPECT_EQ(mesh.GetPointBufferId(), level->GetIdFromName("point.cloud"));
    EXPECT_EQ(mesh.GetNormalBufferId(), level->GetIdFromName("normal.cloud"));
    EXPECT_EQ(mesh.GetIndexBufferId(), level->GetIdFromName("index.cloud"));
    EXPECT_EQ(mesh.GetColorBufferId(), level->GetIdFromName("color.cloud"));
    // No texture buffer is made for such a mesh, and id 0 marks its absence.
    EXPECT_EQ(mesh.GetTextureBufferId(), 0);
    EXPECT_EQ(level->GetBufferFromId(mesh.GetPointBufferId()).GetSize(), 0u);
    EXPECT_EQ(mesh.GetIndexSize(), 0u);
    EXPECT_EQ(mesh.GetRenderPrimitive(), SceneStaticMesh::LINE);
    // Buffers first, in the order point, normal, index, colour; then the mesh.
    EXPECT_EQ(level->GetIdFromName("normal.cloud"), level->GetIdFromName("point.cloud") + 1);
    // Together with the line above and the two below this fixes the ids as a run: with the point
    // buffer at p, normal is p + 1, index p + 2, colour p + 3 and the mesh p + 4. Creating
    // anything else in between would break it.
    EXPECT_EQ(level->GetIdFromName("index.cloud"), level->GetIdFromName("point.cloud") + 2);
    EXPECT_EQ(level->GetIdFromName("color.cloud"), level->GetIdFromName("point.cloud") + 3);
    EXPECT_EQ(mesh_id, level->GetIdFromName("point.cloud") + 4);

    const ObjectId node_id = level->GetIdFromName("cloud");
    EXPECT_EQ(level->GetSceneNodeFromId(node_id).GetLocalMesh(), mesh_id);
    EXPECT_EQ(level->GetSceneNodeFromId(node_id).GetParentName(), "root");
    // The requested PRE_RENDER is kept here, unlike for meshes loaded from a file, which end up as
    // PER_FRAME.
    EXPECT_THAT(level->GetMeshMaterialList(),
                ElementsAre(MeshMaterialEntry{node_id, SceneStaticMesh::PRE_RENDER,
                                              level->GetIdFromName("m")}));
}

TEST_F(LevelBuilderTest, ObjFileOfThreeShapesGivesThreeMeshesAndNodes) {
    // The file has to exist before Build runs, since the scene refers to it by name. Each of the
    // three groups becomes a shape of its own.
    dir_.WriteFile("asset/model/hull.obj", TrianglesObj({"bow", "middle", "stern"}));
    const auto level = Build(SceneJson(R"({"sceneMatrices": [{"name": "ship"}],
        "sceneStaticMeshes": [{"name": "hull", "parent": "ship", "fileName": "hull.obj",
                               "materialName": "m", "renderPrimitiveEnum": "LINE",
                               "renderTimeEnum": "PRE_RENDER"}]})"));
    const ObjectId m = level->GetIdFromName("m");
    std::vector<MeshMaterialEntry> expected_entries;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Names are derived from the scene entry and the shape's position: for k = 0 the mesh is
        // "hull.0", its point buffer "hull.0.point" and its node "Node.hull.0".
        const std::string mesh_name = "hull." + std::to_string(k);
        const ObjectId mesh_id = level->GetIdFromName(mesh_name);
        const ObjectId node_id = level->GetIdFromName("Node." + mesh_name);
        // An id of 0 means the name was not found, so the test stops here rather than look up a
        // mesh or node that does not exist.
        ASSERT_NE(mesh_id, 0);
        ASSERT_NE(node_id, 0);
        const StaticMeshInterface& mesh = level->GetStaticMeshFromId(mesh_id);
        EXPECT_EQ(mesh.GetName(), mesh_name);
        EXPECT_EQ(mesh.GetRenderPrimitive(), SceneStaticMesh::LINE);
        EXPECT_EQ(mesh.GetPointBufferId(), level->GetIdFromName(mesh_name + ".point"));
        EXPECT_EQ(mesh.GetNormalBufferId(), level->GetIdFromName(mesh_name + ".normal"));
        EXPECT_EQ(mesh.GetTextureBufferId(), level->GetIdFromName(mesh_name + ".texture"));
        EXPECT_EQ(mesh.GetIndexBufferId(), level->GetIdFromName(mesh_name + ".index"));
        const NodeInterface& node = level->GetSceneNodeFromId(node_id);
        EXPECT_EQ(node.GetLocalMesh(), mesh_id);
        EXPECT_EQ(node.GetParentName(), "ship");
        // Mesh files are always drawn every frame.
        expected_entries.push_back({node_id, SceneStaticMesh::PER_FRAME, m});
    }
    // The scene asks for PRE_RENDER, yet every expected entry is PER_FRAME. The comparison also
    // fixes the order, which follows the shapes in the file, and rules out a fourth entry.
    EXPECT_EQ(level->GetMeshMaterialList(), expected_entries);
    EXPECT_EQ(level->GetIdFromName("hull.3"), 0);
}

TEST_F(LevelBuilderTest, PlyFileGivesOneMeshRenamedAfterItsPosition) {
    // The file has three vertices and no face element, so it also shows that a PLY made of points
    // alone can be loaded.
    dir_.WriteFile("asset/model/rock.ply",
                   "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                   "property float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n");
    const auto level = Build(SceneJson(R"({"sceneStaticMeshes": [
        {"name": "rock", "parent": "ground", "fileName": "rock.ply", "materialName": "m",
         "renderPrimitiveEnum": "POINT"}], "sceneMatrices": [{"name": "ground"}]})"));
    // The lookup names carry no number here: the node is "Node.rock" and the mesh "rock", where an
    // OBJ file of the same name would give "Node.rock.0" and "rock.0".
    const ObjectId node_id = level->GetIdFromName("Node.rock");
    const NodeInterface& node = level->GetSceneNodeFromId(node_id);
    EXPECT_EQ(node.GetParentName(), "ground");
    const StaticMeshInterface& mesh = level->GetStaticMeshFromId(node.GetLocalMesh());
    // Registered as "rock", then renamed like the k-th mesh of a file.
    EXPECT_EQ(node.GetLocalMesh(), level->GetIdFromName("rock"));
    // The mesh's own name and the name it is registered under differ from here on, so GetName
    // cannot be used to look this mesh up again.
    EXPECT_EQ(mesh.GetName(), "rock.0");
    EXPECT_EQ(mesh.GetRenderPrimitive(), SceneStaticMesh::POINT);
    EXPECT_THAT(level->GetMeshMaterialList(),
                ElementsAre(MeshMaterialEntry{node_id, SceneStaticMesh::PER_FRAME,
                                              level->GetIdFromName("m")}));
}

TEST_F(LevelBuilderTest, SceneErrors) {
    // The upper-case file really is written, so its row below fails because of the extension and
    // not because the file is missing, which has a different message.
    dir_.WriteFile("asset/model/hull.OBJ", TrianglesObj({"a"}));
    dir_.WriteFile("asset/model/hull.obj", TrianglesObj({"a"}));
    struct Case {
        std::string scene_tree;
        std::string error;
    };
    // Names are shared by all kinds of elements: a matrix called "screen" collides with the
    // default texture. When two entries load the same file under the name "x", the clash is
    // reported for the first derived mesh name, "x.0". A camera must state its field of view, as
    // none is assumed. Rows that expect "Could not parse proto scene file." are those where an
    // element was not added and no more specific message was raised.
    const Case cases[] = {
        {R"({"sceneStaticMeshes": [{"name": "x", "meshEnum": "INVALID", "materialName": "m"}]})",
         "Didn't find any mesh file name or any enum."},
        {R"({"sceneStaticMeshes": [{"name": "x", "meshEnum": 0, "materialName": "m"}]})",
         "Didn't find any mesh file name or any enum."},
        {R"({"sceneStaticMeshes": [{"name": "x", "materialName": "m"}]})",
         "Could not parse proto scene file."},
        {R"({"sceneStaticMeshes": [{"name": "x", "multiPlugin": {}, "materialName": "none"}]})",
         "Could not parse proto scene file."},
        {R"({"sceneStaticMeshes": [{"name": "x", "fileName": "hull.OBJ", "materialName": "m"}]})",
         "Could not parse proto scene file."},
        {R"({"sceneStaticMeshes": [{"name": "x", "fileName": "none.obj"}]})",
         "Could not find any element: [asset/model/none.obj]."},
        {R"({"sceneStaticMeshes": [{"name": "x", "fileName": "hull.obj"},
                                   {"name": "x", "fileName": "hull.obj"}]})",
         "Name: x.0 is already in!"},
        {R"({"sceneCameras": [{"name": "eye", "position": {"z": 1}}]})",
         "Need field of view degrees in camera."},
        {R"({"sceneLights": [{"name": "glow", "lightType": "AMBIENT"}]})",
         "Unknown scene light type 1"},
        {R"({"sceneLights": [{"name": "cone", "lightType": "SPOT"}]})",
         "Unknown scene light type 4"},
        {R"({"sceneLights": [{"name": "sun", "lightType": "POINT"},
                             {"name": "sun", "lightType": "DIRECTIONAL"}]})",
         "Name: sun is already in!"},
        {R"({"sceneMatrices": [{"name": "screen"}]})", "Name: screen is already in!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene_tree);
        EXPECT_EQ(BuildError(SceneJson(c.scene_tree)), c.error);
    }
    // Kept apart from the table because only the start of the message is checked. It names the
    // built-in mesh, not the node "x".
    EXPECT_THAT(BuildError(SceneJson(
                    R"({"sceneStaticMeshes": [{"name": "x", "meshEnum": "CUBE",
                                               "materialName": "none"}]})")),
                StartsWith("Couldn't find any material for this mesh: [CubeMesh."));
}

TEST_F(LevelBuilderTest, ParentCyclesAreRefusedNamingTheNode) {
    struct Case {
        std::string scene_tree;
        std::string error;
    };
    // The message lists the path from a node through its parents back to itself. With "a" and "b"
    // as each other's parent it starts at "a", the first one listed. In the last row the walk from
    // "leaf" goes to "y", "z" and "y" again, so the report has to begin at "y", where the loop
    // closes, and leave "leaf" out.
    const Case cases[] = {
        {R"({"sceneMatrices": [{"name": "a", "parent": "a"}]})",
         "Scene node [a] is its own ancestor: a -> a."},
        {R"({"sceneMatrices": [{"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}]})",
         "Scene node [a] is its own ancestor: a -> b -> a."},
        // Through every kind of node, listed out of order.
        {R"({"sceneMatrices": [{"name": "arm", "parent": "lamp"}],
             "sceneStaticMeshes": [{"name": "box", "parent": "arm", "meshEnum": "CUBE",
                                    "materialName": "m"}],
             "sceneCameras": [{"name": "eye", "parent": "box", "fovDegrees": 60}],
             "sceneLights": [{"name": "lamp", "parent": "eye", "lightType": "POINT"}]})",
         "Scene node [arm] is its own ancestor: arm -> lamp -> eye -> box -> arm."},
        // A node hanging below a cycle is not part of it.
        {R"({"sceneMatrices": [{"name": "top"}, {"name": "leaf", "parent": "y"},
                               {"name": "y", "parent": "z"}, {"name": "z", "parent": "y"}]})",
         "Scene node [y] is its own ancestor: y -> z -> y."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene_tree);
        EXPECT_EQ(BuildError(SceneJson(c.scene_tree)), c.error);
    }
}

// Following parents upwards must end quietly when it reaches a node without a parent, a name that
// belongs to something other than a node, or an unknown name. Only coming back to a node already
// passed counts as a cycle.
TEST_F(LevelBuilderTest, ParentsThatEndTheWalkUpAreNoCycle) {
    // A long chain, a parent that is not a node (the default texture) and one
    // that does not exist build: the last two fail only when drawn.
    const auto level = Build(SceneJson(R"({"sceneMatrices": [
        {"name": "root"}, {"name": "d", "parent": "c"}, {"name": "c", "parent": "b"},
        {"name": "b", "parent": "a"}, {"name": "a", "parent": "root"},
        {"name": "textured", "parent": "screen"}, {"name": "orphan", "parent": "nobody"}]})"));
    // "d" is listed before its parent "c", so a parent may be named before it is built; the link
    // is kept as a name.
    EXPECT_EQ(level->GetSceneNodeFromId(level->GetIdFromName("d")).GetParentName(), "c");
    // The missing parent is noticed only now, because working out the node's matrix needs the
    // parent's and looks it up by name.
    EXPECT_EQ(ErrorOf([&] {
                  level->GetSceneNodeFromId(level->GetIdFromName("orphan")).GetLocalModel(0);
              }),
              "No id from name: nobody");
}

TEST_F(LevelBuilderTest, UnknownMeshEnumValueIsReported) {
    proto::Level description = file::LoadProtoFromJsonString<proto::Level>(SceneJson("{}"));
    // The returned pointer belongs to the description, so it is valid only while that message
    // lives.
    auto* mesh = description.mutable_scene_tree()->add_scene_static_meshes();
    mesh->set_name("x");
    mesh->set_material_name("m");
    // Setting the number through the generated setter makes sure that the builder meets it, and
    // not the JSON parser.
    mesh->set_mesh_enum(static_cast<SceneStaticMesh::MeshEnum>(7));
    try {
        proto::BuildLevel({64, 64}, description);
        // Reached only if BuildLevel did not throw, so a build that accepts the value fails the
        // test.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unknown mesh enum value: 7");
    }
}

TEST_F(LevelBuilderTest, ABuildStopsAtTheFirstElementNotAdded) {
    // The light after the failing mesh is never built: were it built, its
    // name, taken by the default texture, would be the error.
    EXPECT_EQ(BuildError(SceneJson(R"({"sceneStaticMeshes": [{"name": "x"}],
        "sceneLights": [{"name": "screen", "lightType": "POINT"}]})")),
              "Could not parse proto scene file.");
    proto::SceneTree tree;
    // With no mesh enum, file or plugin there is nothing to build from, so this element cannot be
    // added.
    tree.add_scene_static_meshes()->set_name("empty");
    tree.add_scene_lights()->set_name("lamp");
    // A valid type matters: the light could be built on its own, so its absence at the end shows
    // that the builder stopped before it.
    tree.mutable_scene_lights(0)->set_light_type(proto::SceneLight::POINT);
    const auto level = Build(LevelJson());
    // Called directly, the builder reports the element it could not add by returning false. In a
    // whole build the same situation appears as the error text checked above.
    EXPECT_FALSE(proto::BuildSceneTree(tree, *level));
    EXPECT_EQ(level->GetIdFromName("lamp"), 0);
}

}  // namespace
}  // namespace vessa::test
