/*
 * Tests the level as the owner and registry of all engine objects, with fakes in place of real
 * nodes, textures, programs, materials, buffers and meshes. Every object added gets the next id
 * from one counter, and the level then finds it by id, by name or by kind. Name lookups that fail
 * return 0 or an empty optional and log a warning, while object lookups by id throw; many tests
 * check which of the two happens. Fakes that are given a journal write an entry when they are
 * destroyed, which makes ownership and the order of destruction visible.
 */
#include "engine/level.h"

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/node_camera.h"
#include "tests/engine/fake_level_objects.h"
#include "tests/support/error_of.h"

namespace vessa {
namespace {

using velorin::test::ErrorOf;

using test::FakeBuffer;
using test::FakeMaterial;
using test::FakeNode;
using test::FakeProgram;
using test::FakeStaticMesh;
using test::FakeTexture;
using test::Journal;
using testing::ElementsAre;

// The level of the log lines that failed name lookups leave behind.
constexpr int kWarnLevel = 3;
// Shared by two paths: it is the text of the exception from a lookup by id and of the warning from
// a lookup by name.
constexpr const char* kInvalidKey = "invalid map<K, T> key";

// Adds an object of the given kind under name; the level's result or error
// passes through.
ObjectId AddNamed(Level& level, LevelObjectEnum kind, const std::string& name) {
    // Each case holds the fake in a pointer of the interface type before handing it over. If the
    // level refuses the object, it still belongs to that local pointer and is destroyed as this
    // function is left.
    switch (kind) {
        case LevelObjectEnum::SCENE_NODE: {
            std::unique_ptr<NodeInterface> node = std::make_unique<FakeNode>(name);
            return level.AddSceneNode(std::move(node));
        }
        case LevelObjectEnum::TEXTURE: {
            std::unique_ptr<TextureInterface> texture = std::make_unique<FakeTexture>(name);
            return level.AddTexture(std::move(texture));
        }
        case LevelObjectEnum::PROGRAM: {
            std::unique_ptr<ProgramInterface> program = std::make_unique<FakeProgram>(name);
            return level.AddProgram(std::move(program));
        }
        case LevelObjectEnum::MATERIAL: {
            std::unique_ptr<MaterialInterface> material = std::make_unique<FakeMaterial>(name);
            return level.AddMaterial(std::move(material));
        }
        case LevelObjectEnum::BUFFER: {
            std::unique_ptr<BufferInterface> buffer = std::make_unique<FakeBuffer>(name);
            return level.AddBuffer(std::move(buffer));
        }
        case LevelObjectEnum::STATIC_MESH: {
            std::unique_ptr<StaticMeshInterface> mesh = std::make_unique<FakeStaticMesh>(name);
            return level.AddStaticMesh(std::move(mesh));
        }
        case LevelObjectEnum::NONE:
            break;
    }
    // Reached for NONE and for values outside the enum. The type differs from the
    // std::runtime_error of a refused name, so a wrong kind in a test is not taken for a refusal.
    throw std::logic_error("no such kind");
}

// The order matters: the object lookup test adds objects in this order and expects the kind at
// position k to have the enum value k + 1, the same as its id.
const LevelObjectEnum kAllKinds[] = {
    LevelObjectEnum::SCENE_NODE, LevelObjectEnum::TEXTURE, LevelObjectEnum::PROGRAM,
    LevelObjectEnum::MATERIAL,   LevelObjectEnum::BUFFER,  LevelObjectEnum::STATIC_MESH,
};

// States the expected rule apart from the level: nodes, textures and static meshes claim their
// name for good, while programs, materials and buffers let later objects use it too.
bool ReservesName(LevelObjectEnum kind) {
    return kind == LevelObjectEnum::SCENE_NODE || kind == LevelObjectEnum::TEXTURE ||
           kind == LevelObjectEnum::STATIC_MESH;
}

// Gives each test a fresh level whose log can be read back. The logger is declared first because
// the level is constructed from it, and members are destroyed in reverse order, so the logger also
// outlives the level.
class LevelTest : public testing::Test {
  protected:
    std::vector<LogLine> Lines() {
        // Asks for the largest possible number of lines, which amounts to all that the logger has
        // kept.
        return logger_.GetLast(std::numeric_limits<std::uint32_t>::max());
    }
    // At least one line must have been logged, as back() on an empty vector is undefined. The line
    // is returned by value because the vector is a temporary.
    LogLine LastLine() { return Lines().back(); }

    Logger logger_{Logger::GUI_SINK};
    Level level_{logger_};
};

// Ids start at 1 and do not restart for another kind, which leaves 0 free to mean "not found".
TEST_F(LevelTest, OneCounterServesEveryKindInOrderOfAddition) {
    EXPECT_EQ(AddNamed(level_, LevelObjectEnum::TEXTURE, "t"), 1);
    EXPECT_EQ(AddNamed(level_, LevelObjectEnum::PROGRAM, "p"), 2);
    EXPECT_EQ(AddNamed(level_, LevelObjectEnum::SCENE_NODE, "n"), 3);
    EXPECT_EQ(AddNamed(level_, LevelObjectEnum::MATERIAL, "m"), 4);
    EXPECT_EQ(AddNamed(level_, LevelObjectEnum::BUFFER, "b"), 5);
    EXPECT_EQ(AddNamed(level_, LevelObjectEnum::STATIC_MESH, "s"), 6);

    const LevelObjectEnum expected[] = {LevelObjectEnum::TEXTURE,    LevelObjectEnum::PROGRAM,
                                        LevelObjectEnum::SCENE_NODE, LevelObjectEnum::MATERIAL,
                                        LevelObjectEnum::BUFFER,     LevelObjectEnum::STATIC_MESH};
    const char* names[] = {"t", "p", "n", "m", "b", "s"};
    // Ids start at 1 and the arrays at 0, hence the id - 1: id 3 is checked against expected[2],
    // the scene node.
    for (ObjectId id = 1; id <= 6; ++id) {
        EXPECT_EQ(level_.GetKindFromId(id), expected[id - 1]);
        EXPECT_EQ(level_.GetNameFromId(id), names[id - 1]);
        EXPECT_EQ(level_.GetIdFromName(names[id - 1]), id);
    }
    EXPECT_EQ(level_.GetTextureIds(), std::vector<ObjectId>{1});
}

// For every pair of kinds: a second object named like the first is refused
// exactly when the first kind reserves its name; a refusal consumes an id and
// leaves the object with the caller, an acceptance keeps the first id for the
// name.
TEST(LevelNameRuleTest, NameReservationDependsOnTheKindThatCameFirst) {
    for (const LevelObjectEnum first : kAllKinds) {
        for (const LevelObjectEnum second : kAllKinds) {
            SCOPED_TRACE(testing::Message() << "first kind " << static_cast<int>(first)
                                            << ", second kind " << static_cast<int>(second));
            // A new level for each of the 36 pairs, so the first object has id 1 every time and no
            // name is left over from the pair before.
            Logger logger(Logger::GUI_SINK);
            Level level(logger);
            ASSERT_EQ(AddNamed(level, first, "a"), 1);
            if (ReservesName(first)) {
                EXPECT_EQ(ErrorOf<std::runtime_error>([&] { AddNamed(level, second, "a"); }),
                          "Name: a is already in!");
                // The refused object had already drawn id 2, so nothing is found there and the
                // next object gets 3. Ids may therefore have gaps.
                EXPECT_THROW(level.GetKindFromId(2), std::out_of_range);
                EXPECT_EQ(AddNamed(level, LevelObjectEnum::PROGRAM, "b"), 3);
            } else {
                EXPECT_EQ(AddNamed(level, second, "a"), 2);
                EXPECT_EQ(level.GetKindFromId(2), second);
                EXPECT_EQ(level.GetNameFromId(2), "a");
            }
            // Holds in both branches: a later object of the same name is reachable by its id only,
            // and the name keeps leading to the first one.
            EXPECT_EQ(level.GetIdFromName("a"), 1);
            EXPECT_EQ(level.GetKindFromId(1), first);
        }
    }
}

TEST_F(LevelTest, RefusedObjectStaysWithTheCaller) {
    AddNamed(level_, LevelObjectEnum::SCENE_NODE, "a");
    auto texture = std::make_unique<FakeTexture>("a");
    FakeTexture* raw = texture.get();
    // Converted beforehand on purpose. Passing the FakeTexture pointer itself would create a
    // temporary interface pointer, which would take the object and destroy it after the refusal.
    // std::move alone moves nothing, so the pointer is still full if the level does not take from
    // it.
    std::unique_ptr<TextureInterface> as_interface = std::move(texture);
    EXPECT_THROW(level_.AddTexture(std::move(as_interface)), std::runtime_error);
    EXPECT_EQ(as_interface.get(), raw);
    EXPECT_TRUE(level_.GetTextureIds().empty());
}

TEST_F(LevelTest, EmptyNamesCountLikeAnyOtherName) {
    EXPECT_EQ(AddNamed(level_, LevelObjectEnum::SCENE_NODE, ""), 1);
    // The empty name stands between the two spaces of the message.
    EXPECT_EQ(
        ErrorOf<std::runtime_error>([&] { AddNamed(level_, LevelObjectEnum::STATIC_MESH, ""); }),
        "Name:  is already in!");

    // A second level is needed because the node above has already reserved the empty name in
    // level_. Programs reserve nothing, so here both additions succeed.
    Level programs(logger_);
    EXPECT_EQ(AddNamed(programs, LevelObjectEnum::PROGRAM, ""), 1);
    EXPECT_EQ(AddNamed(programs, LevelObjectEnum::PROGRAM, ""), 2);
}

TEST_F(LevelTest, EmptyObjectIsRefusedAndConsumesItsId) {
    EXPECT_THAT(ErrorOf<std::runtime_error>([&] { level_.AddBuffer(nullptr); }),
                testing::HasSubstr("empty object"));
    // Gets 2, not 1: the id is drawn before the object is checked, just as for a refused name.
    EXPECT_EQ(AddNamed(level_, LevelObjectEnum::BUFFER, "b"), 2);
}

TEST_F(LevelTest, NameLookupFailuresReturnZeroAndWarn) {
    AddNamed(level_, LevelObjectEnum::TEXTURE, "t");

    // An empty name has a warning of its own, apart from the one for a name nobody has registered,
    // though both return 0.
    EXPECT_EQ(level_.GetIdFromName(""), 0);
    EXPECT_EQ(LastLine().text, "name is empty.");
    EXPECT_EQ(LastLine().level, kWarnLevel);

    EXPECT_EQ(level_.GetIdFromName("never"), 0);
    EXPECT_EQ(LastLine().text, kInvalidKey);
    EXPECT_EQ(LastLine().level, kWarnLevel);

    // An id lookup by this method does not throw, unlike GetKindFromId; the caller has to test the
    // optional.
    EXPECT_EQ(level_.GetNameFromId(42), std::nullopt);
    EXPECT_EQ(LastLine().text, kInvalidKey);
}

TEST_F(LevelTest, ObjectLookupOfAnIdOfAnotherKindRaisesOutOfRangeWithoutLogging) {
    for (const LevelObjectEnum kind : kAllKinds) {
        // Enum values and ids agree here: the kind with value 3 is added third, gets id 3 and is
        // called object3, which the name check in the loop relies on.
        AddNamed(level_, kind, "object" + std::to_string(static_cast<int>(kind)));
    }
    using Lookup = std::function<const void*(ObjectId)>;
    // The six getters return references to different types. Casting the addresses to const void*
    // lets one function type hold them all, and the position in the array matches that in
    // kAllKinds.
    const Lookup lookups[] = {
        [&](ObjectId id) { return static_cast<const void*>(&level_.GetSceneNodeFromId(id)); },
        [&](ObjectId id) { return static_cast<const void*>(&level_.GetTextureFromId(id)); },
        [&](ObjectId id) { return static_cast<const void*>(&level_.GetProgramFromId(id)); },
        [&](ObjectId id) { return static_cast<const void*>(&level_.GetMaterialFromId(id)); },
        [&](ObjectId id) { return static_cast<const void*>(&level_.GetBufferFromId(id)); },
        [&](ObjectId id) { return static_cast<const void*>(&level_.GetStaticMeshFromId(id)); },
    };
    // Counted before the failing lookups and compared afterwards, which proves that none of them
    // adds a line. The name lookups in the loop all succeed and must be silent as well.
    const std::size_t lines_before = Lines().size();
    // Lookup k finds the object of id k + 1 (added in the order of kAllKinds)
    // and nothing else: not 0, not another kind, not an id never handed out.
    for (std::size_t k = 0; k < std::size(lookups); ++k) {
        const ObjectId own_id = static_cast<ObjectId>(k) + 1;
        EXPECT_NE(lookups[k](own_id), nullptr);
        EXPECT_EQ(level_.GetNameFromId(own_id), "object" + std::to_string(own_id));
        for (ObjectId id : {ObjectId{0}, ObjectId{1}, ObjectId{2}, ObjectId{3}, ObjectId{4},
                            ObjectId{5}, ObjectId{6}, ObjectId{7}, ObjectId{-1}}) {
            if (id == own_id) continue;
            SCOPED_TRACE(testing::Message() << "lookup " << k << ", id " << id);
            EXPECT_EQ(ErrorOf<std::out_of_range>([&] { lookups[k](id); }), kInvalidKey);
        }
    }
    EXPECT_EQ(Lines().size(), lines_before);
    EXPECT_EQ(ErrorOf<std::out_of_range>([&] { level_.GetKindFromId(7); }), kInvalidKey);
    EXPECT_EQ(ErrorOf<std::out_of_range>([&] { level_.GetKindFromId(0); }), kInvalidKey);
}

TEST_F(LevelTest, ChildAndParentIdsFollowParentNames) {
    // Ids come out as root 1, t 2, b 3, leaf 4 and a 5. The texture sits in between so that the
    // ids of the nodes are not consecutive.
    const ObjectId root = level_.AddSceneNode(std::make_unique<FakeNode>("root"));
    const ObjectId texture = AddNamed(level_, LevelObjectEnum::TEXTURE, "t");
    const ObjectId b = level_.AddSceneNode(std::make_unique<FakeNode>("b", "root"));
    const ObjectId leaf = level_.AddSceneNode(std::make_unique<FakeNode>("leaf", "b"));
    const ObjectId a = level_.AddSceneNode(std::make_unique<FakeNode>("a", "root"));

    // Only direct children count, so leaf is absent, and they appear in the order they were added:
    // b before a, which is not alphabetical.
    EXPECT_EQ(level_.GetChildIds(root), (std::vector<ObjectId>{b, a}));
    EXPECT_EQ(level_.GetChildIds(b), std::vector<ObjectId>{leaf});
    EXPECT_EQ(level_.GetChildIds(leaf), std::vector<ObjectId>{});
    EXPECT_EQ(level_.GetParentId(leaf), b);
    EXPECT_EQ(level_.GetParentId(a), root);

    // The root has an empty parent name, so the search ends as a lookup of an empty name does,
    // with 0 and that warning.
    EXPECT_EQ(level_.GetParentId(root), 0);
    EXPECT_EQ(LastLine().text, "name is empty.");

    // No value at all means that the id is no scene node; a node without children, such as leaf,
    // gives an empty list instead.
    EXPECT_EQ(level_.GetChildIds(texture), std::nullopt);
    EXPECT_EQ(LastLine().text, kInvalidKey);
    EXPECT_EQ(level_.GetParentId(texture), 0);
    EXPECT_EQ(LastLine().text, kInvalidKey);
    EXPECT_EQ(level_.GetChildIds(99), std::nullopt);
}

TEST_F(LevelTest, NodesWithoutParentAreNoChildrenOfAnUnnamedNode) {
    // Both nodes have an empty parent name, which equals the name of the first. A plain comparison
    // of names would make top its child, and the unnamed node a child of itself.
    const ObjectId unnamed = level_.AddSceneNode(std::make_unique<FakeNode>(""));
    level_.AddSceneNode(std::make_unique<FakeNode>("top"));
    EXPECT_EQ(level_.GetChildIds(unnamed), std::vector<ObjectId>{});
}

TEST_F(LevelTest, NamedIdsAreResolvedAtEveryCall) {
    EXPECT_EQ(level_.GetDefaultTextureId(), 0);
    EXPECT_EQ(LastLine().text, "name is empty.");

    // The setters accept names that nothing carries yet. Only the name is kept, so the objects may
    // be added later and in any order.
    level_.SetDefaultTextureName("screen");
    level_.SetRootNodeName("root");
    level_.SetCameraName("eye");
    EXPECT_EQ(level_.GetDefaultTextureId(), 0);
    EXPECT_EQ(LastLine().text, kInvalidKey);

    const ObjectId screen = AddNamed(level_, LevelObjectEnum::TEXTURE, "screen");
    const ObjectId root = AddNamed(level_, LevelObjectEnum::SCENE_NODE, "root");
    const ObjectId eye = AddNamed(level_, LevelObjectEnum::SCENE_NODE, "eye");
    EXPECT_EQ(level_.GetDefaultTextureId(), screen);
    EXPECT_EQ(level_.GetRootNodeId(), root);
    EXPECT_EQ(level_.GetCameraId(), eye);

    // Takes effect at the next call, because no id is remembered. The name need not belong to a
    // camera at this point; only GetCamera insists on that.
    level_.SetCameraName("root");
    EXPECT_EQ(level_.GetCameraId(), root);
}

TEST_F(LevelTest, GetCameraReturnsTheCameraOfTheNamedCameraNode) {
    const Camera camera({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 60.0f, 1.5f,
                        0.1f, 100.0f, 1);
    auto node = std::make_unique<NodeCamera>(NodeLookup{}, camera);
    node->SetName("eye");
    // Taken before the node is handed over. Moving the unique_ptr leaves the node where it is, so
    // the address stays valid and shows that the level returns the node's own camera and not a
    // copy.
    const Camera* held = &node->GetCamera();
    level_.AddSceneNode(std::move(node));
    level_.AddSceneNode(std::make_unique<FakeNode>("plain"));

    level_.SetCameraName("eye");
    EXPECT_EQ(&level_.GetCamera(), held);
    // The reference can be written through, and the next call sees the change.
    level_.GetCamera().SetPosition({4.0f, 5.0f, 6.0f});
    EXPECT_EQ(level_.GetCamera().GetPosition(), glm::vec3(4.0f, 5.0f, 6.0f));

    level_.SetCameraName("nobody");
    // Two steps show here: the failed name lookup logs its warning and returns 0, and looking up
    // id 0 then throws with the same text.
    EXPECT_EQ(ErrorOf<std::out_of_range>([&] { level_.GetCamera(); }), kInvalidKey);
    EXPECT_EQ(LastLine().text, kInvalidKey);

    level_.SetCameraName("plain");
    // The node exists but is of another class, so the failure is a cast of a reference and not a
    // missing key.
    EXPECT_THROW(level_.GetCamera(), std::bad_cast);
}

TEST_F(LevelTest, MeshMaterialListKeepsInsertionOrderAndDuplicates) {
    // The call takes mesh, material and render time, while an entry lists mesh, render time and
    // material: 3, 4, PER_FRAME becomes {3, PER_FRAME, 4}. The level holds no such objects, so the
    // ids are stored without being looked up.
    level_.AddMeshMaterial(3, 4, proto::SceneStaticMesh::PER_FRAME);
    level_.AddMeshMaterial(1, 0, proto::SceneStaticMesh::PRE_RENDER);
    level_.AddMeshMaterial(3, 4, proto::SceneStaticMesh::PER_FRAME);
    EXPECT_THAT(level_.GetMeshMaterialList(),
                ElementsAre(MeshMaterialEntry{3, proto::SceneStaticMesh::PER_FRAME, 4},
                            MeshMaterialEntry{1, proto::SceneStaticMesh::PRE_RENDER, 0},
                            MeshMaterialEntry{3, proto::SceneStaticMesh::PER_FRAME, 4}));
}

TEST_F(LevelTest, ExtractedTextureLeavesTheLevelButKeepsItsNameReserved) {
    const ObjectId first = AddNamed(level_, LevelObjectEnum::TEXTURE, "first");
    const ObjectId output = AddNamed(level_, LevelObjectEnum::TEXTURE, "output");
    TextureInterface* raw = &level_.GetTextureFromId(output);

    // Ownership passes to the caller; the same object comes out, and every lookup by id or name
    // has to forget it.
    std::unique_ptr<TextureInterface> texture = level_.ExtractTexture(output);
    EXPECT_EQ(texture.get(), raw);
    EXPECT_EQ(level_.GetIdFromName("output"), 0);
    EXPECT_EQ(level_.GetNameFromId(output), std::nullopt);
    EXPECT_THROW(level_.GetKindFromId(output), std::out_of_range);
    EXPECT_THROW(level_.GetTextureFromId(output), std::out_of_range);
    EXPECT_EQ(level_.GetTextureIds(), std::vector<ObjectId>{first});

    // Although the name no longer leads anywhere, it stays reserved, so an extracted texture
    // cannot be followed by another of the same name.
    EXPECT_EQ(
        ErrorOf<std::runtime_error>([&] { AddNamed(level_, LevelObjectEnum::TEXTURE, "output"); }),
        "Name: output is already in!");
    // Nothing there (any more): an empty result.
    EXPECT_EQ(level_.ExtractTexture(output), nullptr);
    EXPECT_EQ(level_.ExtractTexture(0), nullptr);
}

// A texture or buffer may share its name with a program registered before it;
// taking it out must not make the program unreachable by name.
TEST_F(LevelTest, RemovingAnObjectKeepsTheNameOfTheFirstObjectRegisteredUnderIt) {
    // The program has to come first. It does not reserve the name, so the buffer and the texture
    // may follow; a texture added first would have refused the other two.
    const ObjectId program = AddNamed(level_, LevelObjectEnum::PROGRAM, "shared");
    const ObjectId buffer = AddNamed(level_, LevelObjectEnum::BUFFER, "shared");
    const ObjectId texture = AddNamed(level_, LevelObjectEnum::TEXTURE, "shared");
    EXPECT_EQ(level_.GetIdFromName("shared"), program);

    // The returned pointer is dropped at once, which destroys the texture. The name belongs to the
    // program, so neither removal may erase it.
    EXPECT_NE(level_.ExtractTexture(texture), nullptr);
    level_.RemoveBuffer(buffer);
    EXPECT_EQ(level_.GetIdFromName("shared"), program);
    EXPECT_EQ(level_.GetNameFromId(program), "shared");
}

TEST_F(LevelTest, RemoveBufferTwiceFailsTheSecondTime) {
    AddNamed(level_, LevelObjectEnum::TEXTURE, "t");
    const ObjectId buffer = AddNamed(level_, LevelObjectEnum::BUFFER, "points");

    level_.RemoveBuffer(buffer);
    EXPECT_EQ(level_.GetIdFromName("points"), 0);
    EXPECT_EQ(level_.GetNameFromId(buffer), std::nullopt);
    EXPECT_THROW(level_.GetBufferFromId(buffer), std::out_of_range);
    EXPECT_THROW(level_.GetKindFromId(buffer), std::out_of_range);

    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { level_.RemoveBuffer(buffer); }),
              "No buffer with id #2.");
    // Id 1 exists but is the texture t. The error is the same as for an id already removed, and
    // the texture is left alone.
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { level_.RemoveBuffer(1); }),
              "No buffer with id #1.");
    // A buffer's name is not reserved: it can be used again.
    EXPECT_EQ(AddNamed(level_, LevelObjectEnum::BUFFER, "points"), 3);
}

TEST(LevelDestructionTest, StaticMeshesGoFirstAndRemoveTheirBuffers) {
    Logger logger(Logger::GUI_SINK);
    // Declared outside the block, since the fakes still write to it while the level is being
    // destroyed at the closing brace.
    Journal journal;
    {
        Level level(logger);
        level.AddSceneNode(std::make_unique<FakeNode>("node", "", &journal));
        level.AddTexture(std::make_unique<FakeTexture>("texture", &journal));
        level.AddProgram(std::make_unique<FakeProgram>("program", &journal));
        level.AddMaterial(std::make_unique<FakeMaterial>("material", &journal));
        const ObjectId points = level.AddBuffer(std::make_unique<FakeBuffer>("points", &journal));
        const ObjectId indices = level.AddBuffer(std::make_unique<FakeBuffer>("indices", &journal));
        level.AddBuffer(std::make_unique<FakeBuffer>("loose", &journal));
        // The fake mesh gets the level and the ids of its buffers because it removes them as it is
        // destroyed. The level must therefore still have its buffers at that moment, and this is
        // why meshes have to go first.
        level.AddStaticMesh(std::make_unique<FakeStaticMesh>(
            "mesh", &level, std::vector<ObjectId>{points, indices}, &journal));
        level.AddStaticMesh(
            std::make_unique<FakeStaticMesh>("bare", &level, std::vector<ObjectId>{}, &journal));
    }
    // Each mesh removes its buffers before noting its own end, so ~points and ~indices precede
    // ~mesh. The loose buffer belongs to no mesh and goes after the meshes, followed by the other
    // kinds, with nodes last.
    EXPECT_THAT(journal, ElementsAre("~points", "~indices", "~mesh", "~bare", "~loose", "~material",
                                     "~program", "~texture", "~node"));
}

TEST_F(LevelTest, UpdateTextureForwardsToTheTexture) {
    auto texture = std::make_unique<FakeTexture>("t");
    // Stays valid after the move, as the level now owns the same object and keeps it until the end
    // of the test.
    FakeTexture* raw = texture.get();
    const ObjectId id = level_.AddTexture(std::move(texture));

    // Six bytes are just enough: 2 x 1 pixels of 3 bytes each.
    level_.UpdateTexture({1, 2, 3, 4, 5, 6}, {2, 1}, 3, id);
    EXPECT_EQ(raw->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(raw->size, glm::uvec2(2, 1));
    EXPECT_EQ(raw->bytes_per_pixel, 3);

    const ObjectId program = AddNamed(level_, LevelObjectEnum::PROGRAM, "p");
    // The id exists but belongs to a program, and that counts as no texture being there.
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] {
                  level_.UpdateTexture({}, {1, 1}, 4, program);
              }),
              "trying to replace 2 but no texture there yet?");
}

TEST_F(LevelTest, ReplaceMeshDestroysTheOldMeshAndKeepsIdAndName) {
    Journal journal;
    const ObjectId buffer = level_.AddBuffer(std::make_unique<FakeBuffer>("b", &journal));
    // The buffer has id 1 and the mesh id 2. The mesh owns the buffer in the sense that it removes
    // it when it is destroyed.
    const ObjectId id = level_.AddStaticMesh(
        std::make_unique<FakeStaticMesh>("old", &level_, std::vector<ObjectId>{buffer}, &journal));

    auto replacement = std::make_unique<FakeStaticMesh>("new");
    StaticMeshInterface* raw = replacement.get();
    // The new mesh takes over the old id, so entries elsewhere that refer to the mesh by id remain
    // valid.
    level_.ReplaceMesh(std::move(replacement), id);

    EXPECT_THAT(journal, ElementsAre("~b", "~old"));
    EXPECT_EQ(&level_.GetStaticMeshFromId(id), raw);
    // The registered name is not updated: the level still says old, and the replacement's own
    // name, new, leads to nothing.
    EXPECT_EQ(level_.GetNameFromId(id), "old");
    EXPECT_EQ(level_.GetIdFromName("old"), id);
    EXPECT_EQ(level_.GetIdFromName("new"), 0);

    // Here buffer is an id of the wrong kind. The error names the rejected mesh and the id it was
    // meant for.
    EXPECT_EQ(ErrorOf<std::runtime_error>(
                  [&] { level_.ReplaceMesh(std::make_unique<FakeStaticMesh>("other"), buffer); }),
              "trying to replace other by 1 but no mesh there yet?");
    // An empty replacement is refused before the old mesh is given up, so the id still leads to
    // the mesh put in above.
    EXPECT_THROW(level_.ReplaceMesh(nullptr, id), std::runtime_error);
    EXPECT_EQ(&level_.GetStaticMeshFromId(id), raw);
}

}  // namespace
}  // namespace vessa
