/*
 * Checks how scene nodes work out their model matrix by following parent names. NodeTest adds
 * nodes to a real Level, whose lookup function resolves a name while the transform is computed, so
 * a parent may be added after its child but must exist when GetLocalModel runs. Other tests build
 * nodes on a hand-written lookup over a map, which can return null where the level's own lookup
 * throws.
 */
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/level.h"
#include "engine/node_camera.h"
#include "engine/node_light.h"
#include "engine/node_lookup.h"
#include "engine/node_matrix.h"
#include "engine/node_static_mesh.h"
#include "tests/engine/fake_level_objects.h"
#include "tests/support/error_of.h"

namespace vessa {
namespace {

using velorin::test::ErrorOf;

constexpr float kPi = 3.14159265f;

// Rotations carry rounding errors, for example the float cosine of 90 degrees is not exactly 0, so
// elements are compared within 1e-5. glm indexes the column first.
void ExpectNear(const glm::mat4& actual, const glm::mat4& expected) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_NEAR(actual[column][row], expected[column][row], 1e-5f)
                << "element [" << column << "][" << row << "]";
        }
    }
}

glm::mat4 RotationAboutY(float degrees) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
}

Camera SomeCamera() {
    return Camera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 60.0f, 1.0f, 0.1f,
                  10.0f, 1);
}

// A level with nodes built as the level builder builds them.
class NodeTest : public testing::Test {
  protected:
    // The names are set before the move, since afterwards node is empty and the level owns the
    // object; tests reach it again through the returned id. An empty parent name means no parent.
    template <typename Node, typename... Args>
    ObjectId Add(const std::string& name, const std::string& parent, Args&&... args) {
        auto node = std::make_unique<Node>(proto::GetFunctor(level_), std::forward<Args>(args)...);
        node->SetName(name);
        node->SetParentName(parent);
        return level_.AddSceneNode(std::move(node));
    }
    const NodeInterface& Node(ObjectId id) { return level_.GetSceneNodeFromId(id); }

    // Must stay above level_, which is constructed from it and is destroyed before it.
    Logger logger_{Logger::GUI_SINK};
    Level level_{logger_};
};

TEST_F(NodeTest, NodesWithoutParentHaveTheIdentityOrTheirOwnMatrix) {
    const glm::mat4 translation = glm::translate(glm::mat4(1.0f), {1.0f, 2.0f, 3.0f});
    const ObjectId mesh = Add<NodeStaticMesh>("mesh", "", ObjectId{7});
    const ObjectId camera = Add<NodeCamera>("camera", "", SomeCamera());
    const ObjectId light = Add<NodeLight>("light", "", 2, glm::vec3(1.0f), glm::vec3(1.0f));
    const ObjectId matrix = Add<NodeMatrix>("matrix", "", translation);

    for (const ObjectId id : {mesh, camera, light}) {
        EXPECT_EQ(Node(id).GetLocalModel(3.0), glm::mat4(1.0f));
    }
    EXPECT_EQ(Node(matrix).GetLocalModel(3.0), translation);

    EXPECT_EQ(Node(mesh).GetLocalMesh(), 7);
    for (const ObjectId id : {camera, light, matrix}) {
        EXPECT_EQ(Node(id).GetLocalMesh(), 0);
    }
}

TEST_F(NodeTest, NestedMatrixNodesMultiplyOuterFirst) {
    const glm::mat4 outer = glm::translate(glm::mat4(1.0f), {5.0f, 0.0f, 0.0f});
    const glm::mat4 inner = RotationAboutY(90.0f);
    // The outermost node is called "root" because "arm", a matrix node with a parent, also looks
    // that name up.
    Add<NodeMatrix>("root", "", outer);
    Add<NodeMatrix>("arm", "root", inner);
    const ObjectId mesh = Add<NodeStaticMesh>("mesh", "arm", ObjectId{1});
    const ObjectId camera = Add<NodeCamera>("camera", "arm", SomeCamera());
    const ObjectId light =
        Add<NodeLight>("light", "arm", 3, glm::vec3(0.0f, -1.0f, 0.0f), glm::vec3(1.0f));

    for (const ObjectId id : {mesh, camera, light}) {
        ExpectNear(Node(id).GetLocalModel(0.0), outer * inner);
    }
    // The order matters: the translation must not be rotated.
    const glm::vec4 origin = Node(mesh).GetLocalModel(0.0) * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    // inner leaves the origin where it is and outer moves it to x = 5. In the reverse order the
    // shifted point would be turned by 90 degrees and land at z = -5.
    EXPECT_NEAR(origin.x, 5.0f, 1e-5f);
    EXPECT_NEAR(origin.z, 0.0f, 1e-5f);
}

TEST_F(NodeTest, ParentsAreResolvedAtEveryTransform) {
    // Adding a child whose parent does not exist yet succeeds; the error appears only when the
    // transform is asked for.
    const ObjectId mesh = Add<NodeStaticMesh>("mesh", "late", ObjectId{1});
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { Node(mesh).GetLocalModel(0.0); }),
              "No id from name: late");

    const glm::mat4 matrix = glm::scale(glm::mat4(1.0f), {2.0f, 2.0f, 2.0f});
    Add<NodeMatrix>("late", "", matrix);
    EXPECT_EQ(Node(mesh).GetLocalModel(0.0), matrix);
}

TEST_F(NodeTest, RotatingNodeTurnsByItsQuaternionEverySecond) {
    const glm::quat quarter_turn = glm::angleAxis(kPi / 2.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    const ObjectId node = Add<NodeMatrix>("spin", "", quarter_turn);

    ExpectNear(Node(node).GetLocalModel(0.0), glm::mat4(1.0f));
    // The angle grows in proportion to the time: half a second gives 45 of the 90 degrees, and two
    // seconds give 180, beyond the single quarter turn.
    ExpectNear(Node(node).GetLocalModel(0.5), RotationAboutY(45.0f));
    ExpectNear(Node(node).GetLocalModel(1.0), RotationAboutY(90.0f));
    ExpectNear(Node(node).GetLocalModel(2.0), RotationAboutY(180.0f));
}

TEST_F(NodeTest, RotatingNodeOfTheIdentityQuaternionNeverMoves) {
    // glm takes w first, so this is a turn by 0 degrees. Its vector part has length zero, and
    // dividing by that length to find an axis would give NaN.
    const ObjectId node = Add<NodeMatrix>("still", "", glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    for (const double time : {0.0, 1.0, 2.5, 1000.0}) {
        EXPECT_EQ(Node(node).GetLocalModel(time), glm::mat4(1.0f));
    }
}

TEST_F(NodeTest, RotatingNodeUnderAParentTurnsInsideTheParentsFrame) {
    const glm::mat4 outer = glm::translate(glm::mat4(1.0f), {0.0f, 3.0f, 0.0f});
    Add<NodeMatrix>("root", "", outer);
    const ObjectId node =
        Add<NodeMatrix>("spin", "root", glm::angleAxis(kPi / 2.0f, glm::vec3(0.0f, 1.0f, 0.0f)));
    ExpectNear(Node(node).GetLocalModel(1.0), outer * RotationAboutY(90.0f));
}

TEST_F(NodeTest, MatrixNodeWithAParentNeedsAnObjectNamedRoot) {
    Add<NodeMatrix>("base", "", glm::mat4(1.0f));
    const ObjectId child = Add<NodeMatrix>("child", "base", glm::mat4(1.0f));
    // "base" exists and would resolve; the error comes from the separate lookup of "root" that a
    // matrix node makes once it has a parent.
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { Node(child).GetLocalModel(0.0); }),
              "No id from name: root");
    // Other kinds of node do not ask for "root".
    const ObjectId mesh = Add<NodeStaticMesh>("mesh", "base", ObjectId{1});
    EXPECT_EQ(Node(mesh).GetLocalModel(0.0), glm::mat4(1.0f));
}

TEST_F(NodeTest, ParentNamedLikeATextureRaisesTheLevelsOutOfRangeError) {
    // Textures and nodes share one set of names, so "albedo" does resolve to an id. The failure
    // comes one step later, when that id is not found among the scene nodes.
    level_.AddTexture(std::make_unique<test::FakeTexture>("albedo"));
    const ObjectId mesh = Add<NodeStaticMesh>("mesh", "albedo", ObjectId{1});
    EXPECT_EQ(ErrorOf<std::out_of_range>([&] { Node(mesh).GetLocalModel(0.0); }),
              "invalid map<K, T> key");
}

// Lookup functions that resolve names from a fixed table and give null for
// anything else.
TEST(NodeLookupTest, NullFromTheLookupFunctionRaisesTheNodesMessage) {
    NodeMatrix root(NodeLookup{}, glm::mat4(1.0f));
    std::map<std::string, NodeInterface*> known;
    // Captures the map by reference, so the entry for "root" added further down is visible to the
    // nodes already built.
    const NodeLookup lookup = [&known](const std::string& name) -> NodeInterface* {
        const auto it = known.find(name);
        return it == known.end() ? nullptr : it->second;
    };

    NodeStaticMesh mesh(lookup, 1);
    NodeCamera camera(lookup, SomeCamera());
    NodeLight light(lookup, 2, glm::vec3(0.0f), glm::vec3(1.0f));
    NodeMatrix matrix(lookup, glm::mat4(1.0f));
    // The matrix node reports another text because it asks for "root" before its named parent, and
    // the table is still empty.
    const std::pair<NodeInterface*, std::string> cases[] = {
        {&mesh, "SceneStaticMesh func(gone) returned nullptr"},
        {&camera, "SceneCamera func(gone) returned nullptr"},
        {&light, "SceneLight func(gone) returned nullptr"},
        {&matrix, "Should initiate NodeInterface correctly!"},
    };
    for (const auto& [node, message] : cases) {
        node->SetParentName("gone");
        EXPECT_EQ(ErrorOf<std::runtime_error>([&] { node->GetLocalModel(0.0); }), message);
    }
    // With "root" found, the matrix node gets as far as "gone" and now reports the missing parent.
    known["root"] = &root;
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { matrix.GetLocalModel(0.0); }),
              "SceneMatrix func(gone) returned nullptr");

    // A node built without a lookup function resolves nothing.
    NodeStaticMesh orphan(NodeLookup{}, 1);
    orphan.SetParentName("anything");
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { orphan.GetLocalModel(0.0); }),
              "SceneStaticMesh func(anything) returned nullptr");
}

TEST_F(NodeTest, GetFunctorFindsNodesByName) {
    const ObjectId id = Add<NodeStaticMesh>("mesh", "", ObjectId{1});
    const NodeLookup lookup = proto::GetFunctor(level_);
    EXPECT_EQ(lookup("mesh"), &level_.GetSceneNodeFromId(id));
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { lookup("missing"); }), "No id from name: missing");
}

TEST(NodeLightTest, OnlyPointAndDirectionalLightsExist) {
    // 258 has the value 2 in its low eight bits and would pass as a point light if it were
    // narrowed before the check. The message must show the number as given.
    for (const int type : {0, 1, 4, 255, 258, -1}) {
        EXPECT_EQ(ErrorOf<std::runtime_error>(
                      [&] { NodeLight(NodeLookup{}, type, glm::vec3(0.0f), glm::vec3(0.0f)); }),
                  "illegal light(" + std::to_string(type) + ")");
    }
    // The single vector argument becomes the position for type 2 and the direction for type 3; the
    // other one stays zero.
    const NodeLight point(NodeLookup{}, 2, {1.0f, 2.0f, 3.0f}, {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(point.GetLightType(), 2);
    EXPECT_EQ(point.GetPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(point.GetDirection(), glm::vec3(0.0f));
    EXPECT_EQ(point.GetColor(), glm::vec3(0.5f));

    const NodeLight directional(NodeLookup{}, 3, {0.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(directional.GetPosition(), glm::vec3(0.0f));
    EXPECT_EQ(directional.GetDirection(), glm::vec3(0.0f, -1.0f, 0.0f));
}

}  // namespace
}  // namespace vessa
