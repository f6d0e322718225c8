/*
 * Checks how Material hands out texture units and how it finds its program. Textures are
 * registered by id with an inner name, enabling one ties it to a unit and returns the pair of name
 * and unit, and disabling gives the unit back. The program is found through a Level by name, or
 * set directly by id. Each test builds its own Material, so no unit or name carries over from one
 * test to the next.
 */
#include "engine/opengl/material.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/level.h"
#include "tests/engine/fake_level_objects.h"
#include "tests/support/error_of.h"

namespace vessa::opengl {
namespace {

using velorin::test::ErrorOf;

using testing::ElementsAre;
using testing::Pair;

// Adding an id again returns true like a first add, and leaves one entry that carries the newer
// name.
TEST(MaterialTest, TexturesAreListedAscendingAndReAddingReplacesTheInnerName) {
    Material material;
    EXPECT_TRUE(material.AddTextureId(30, "normal_map"));
    EXPECT_TRUE(material.AddTextureId(10, "albedo"));
    EXPECT_TRUE(material.AddTextureId(30, "bump"));
    // 30 went in before 10, so the list is ordered by id and not by insertion.
    EXPECT_THAT(material.GetIds(), ElementsAre(10, 30));
    EXPECT_TRUE(material.HasTextureId(30));
    EXPECT_THAT(material.EnableTextureId(30), Pair("bump", 0));

    // Removal reports whether the id was present, so the second call returns false instead of
    // throwing.
    EXPECT_TRUE(material.RemoveTextureId(10));
    EXPECT_FALSE(material.RemoveTextureId(10));
    EXPECT_FALSE(material.HasTextureId(10));
    EXPECT_THAT(material.GetIds(), ElementsAre(30));
}

// Units are given by what is free when a texture is enabled, not by id or by the order of adding.
TEST(MaterialTest, EnablingGivesTheLowestFreeUnit) {
    Material material;
    material.AddTextureId(10, "a");
    material.AddTextureId(20, "b");
    material.AddTextureId(30, "c");
    EXPECT_THAT(material.EnableTextureId(20), Pair("b", 0));
    EXPECT_THAT(material.EnableTextureId(10), Pair("a", 1));
    // Enabling twice is an error; the unit already held is not returned again.
    EXPECT_EQ(ErrorOf([&] { material.EnableTextureId(10); }), "Already in?");

    // 20 held unit 0, so 30 takes it. 10 still has unit 1, which leaves unit 2 for 20.
    material.DisableTextureId(20);
    EXPECT_THAT(material.EnableTextureId(30), Pair("c", 0));
    EXPECT_THAT(material.EnableTextureId(20), Pair("b", 2));
}

TEST(MaterialTest, UnknownOrUnboundTexturesAreRefused) {
    Material material;
    material.AddTextureId(40, "idle");
    EXPECT_EQ(ErrorOf([&] { material.EnableTextureId(99); }), "No texture id: 99");
    EXPECT_EQ(ErrorOf([&] { material.DisableTextureId(99); }), "No texture id: 99");
    EXPECT_EQ(ErrorOf([&] { material.DisableTextureId(40); }),
              "Texture id: 40 was not bind to any slots.");
}

TEST(MaterialTest, ThirtyTwoUnitsThenNoFreeSlots) {
    Material material;
    for (ObjectId id = 1; id <= 33; ++id) material.AddTextureId(id, "t" + std::to_string(id));
    // With nothing freed in between, ids 1 to 32 fill units 0 to 31 in order.
    for (ObjectId id = 1; id <= 32; ++id) {
        EXPECT_EQ(material.EnableTextureId(id).second, id - 1);
    }
    EXPECT_EQ(ErrorOf([&] { material.EnableTextureId(33); }), "No free slots!");

    // Freeing one unit makes room for exactly one more.
    material.DisableTextureId(17);
    // Texture 17 held unit 16, the only free one, so texture 33 gets 16.
    EXPECT_THAT(material.EnableTextureId(33), Pair("t33", 16));
}

TEST(MaterialTest, DisableAllFreesEveryUnit) {
    Material material;
    for (ObjectId id = 1; id <= 3; ++id) material.AddTextureId(id, "t");
    for (ObjectId id = 1; id <= 3; ++id) material.EnableTextureId(id);
    material.DisableAll();
    // 3 had unit 2 before. Getting 0 now shows that the low units were freed too.
    EXPECT_EQ(material.EnableTextureId(3).second, 0);
    EXPECT_EQ(material.EnableTextureId(1).second, 1);
}

TEST(MaterialTest, RemovingAnEnabledTextureMakesDisableAllFail) {
    Material material;
    material.AddTextureId(5, "a");
    material.AddTextureId(6, "b");
    material.EnableTextureId(5);
    material.EnableTextureId(6);
    EXPECT_TRUE(material.RemoveTextureId(5));
    // Its unit stays taken: the next texture gets unit 2, and DisableAll stops at unit 0.
    material.AddTextureId(7, "c");
    // 5 took unit 0 and 6 took unit 1, and removing 5 released neither.
    EXPECT_EQ(material.EnableTextureId(7).second, 2);
    EXPECT_EQ(ErrorOf([&] { material.DisableAll(); }), "No texture id: 5");
}

TEST(MaterialTest, ProgramIdIsResolvedByNameOnceThenKept) {
    Level level;
    const ObjectId first = level.AddProgram(std::make_unique<test::FakeProgram>("shade"));
    Material material;
    // With neither a name nor an id set, the lookup fails just as it does for a name the level
    // lacks.
    EXPECT_EQ(ErrorOf([&] { material.GetProgramId(level); }), "No valid program!");
    material.SetProgramName("unknown");
    EXPECT_EQ(ErrorOf([&] { material.GetProgramId(level); }), "No valid program!");

    material.SetProgramName("shade");
    EXPECT_EQ(material.GetProgramId(level), first);
    // The id found for "shade" is kept, so a later change of name does not trigger a new lookup.
    material.SetProgramName("unknown");
    EXPECT_EQ(material.GetProgramId(level), first);
}

TEST(MaterialTest, ProgramIdCanBeSetButNotToZero) {
    Level level;
    Material material;
    EXPECT_EQ(ErrorOf([&] { material.SetProgramId(0); }), "Not a valid program id.");
    // The level is empty, yet 8 comes back: an id set directly is not checked against the level.
    material.SetProgramId(8);
    EXPECT_EQ(material.GetProgramId(level), 8);
    material.SetName("stone");
    EXPECT_EQ(material.GetName(), "stone");
}

}  // namespace
}  // namespace vessa::opengl
