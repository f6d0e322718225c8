/*
 * Pins down how asset files are located and how JSON files become protobuf messages. The search
 * tests lay out small directory trees in a temporary directory, change the working directory to
 * some point in them and compare the path found, or the exact error text. The parsing tests go
 * straight to the loader with an empty path, a missing file and several kinds of bad content.
 */
#include "engine/file.h"

#include <gtest/gtest.h>

#include "engine/proto/level.pb.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_dir.h"

namespace vessa::file {
namespace {

using velorin::test::ErrorOf;

using velorin::test::ScopedWorkingDirectory;
using velorin::test::TempDir;

class FindFileTest : public testing::Test {
  protected:
    // The content is irrelevant, since the search tests only look at which path is returned.
    void Touch(const std::filesystem::path& relative) { dir_.WriteFile(relative, "x"); }
    // Creates the directory with its parents and returns its full path, ready to become the
    // working directory.
    std::filesystem::path Dir(const std::filesystem::path& relative) {
        std::filesystem::create_directories(dir_.Path() / relative);
        return dir_.Path() / relative;
    }
    TempDir dir_;
};

TEST_F(FindFileTest, SearchesTheWorkingDirectoryThenUpToSixParents) {
    Touch("asset/json/level.json");
    struct Case {
        std::string working_directory;
        bool found;
    };
    // From "1/2/3/4/5/6" the sixth parent is the root that holds the asset, the last place
    // searched. One level deeper the root would be a seventh parent and is no longer reached.
    const Case cases[] = {
        {".", true}, {"1/2", true}, {"1/2/3/4/5/6", true}, {"1/2/3/4/5/6/7", false}};
    for (const auto& c : cases) {
        ScopedWorkingDirectory cwd(Dir(c.working_directory));
        if (c.found) {
            EXPECT_EQ(FindFile("asset/json/level.json"), dir_.Path() / "asset/json/level.json")
                << c.working_directory;
        } else {
            EXPECT_EQ(ErrorOf([] { FindFile("asset/json/level.json"); }),
                      "Could not find any element: [asset/json/level.json].");
        }
    }
}

TEST_F(FindFileTest, PrefersTheNearestCopy) {
    Touch("asset/a.txt");
    Touch("game/asset/a.txt");
    ScopedWorkingDirectory cwd(Dir("game/sub"));
    EXPECT_EQ(FindFile("asset/a.txt"), dir_.Path() / "game/asset/a.txt");
}

// Two nearer copies lie on the way up, in build/Release and in build. Both must be passed over
// before the search arrives at the project directory.
TEST_F(FindFileTest, SkipsCopiesInsideABuildTreeAndClimbsOutOfIt) {
    Touch("project/asset/a.txt");
    Touch("project/build/Release/asset/a.txt");
    Touch("project/build/asset/a.txt");
    ScopedWorkingDirectory cwd(Dir("project/build/Release"));
    EXPECT_EQ(FindFile("asset/a.txt"), dir_.Path() / "project/asset/a.txt");
}

// The capital B shows that the build directory is recognized in this spelling as well.
TEST_F(FindFileTest, FailsWhenTheAssetExistsOnlyInsideABuildTree) {
    Touch("project/Build/asset/a.txt");
    ScopedWorkingDirectory cwd(Dir("project/Build"));
    EXPECT_EQ(ErrorOf([] { FindFile("asset/a.txt"); }),
              "Could not find any element: [asset/a.txt].");
}

// Dir makes a directory called a.txt, so a bare existence check would stop there instead of moving
// on to the real file one level up.
TEST_F(FindFileTest, DirectoryWithTheRequestedNameIsNoMatch) {
    Dir("here/asset/a.txt");
    Touch("asset/a.txt");
    ScopedWorkingDirectory cwd(Dir("here"));
    EXPECT_EQ(FindFile("asset/a.txt"), dir_.Path() / "asset/a.txt");
}

// The "other" directory is created so that the path is also valid when walked step by step on
// disk.
TEST_F(FindFileTest, AbsolutePathIsReturnedNormalised) {
    Touch("shader/a.vert");
    Dir("other");
    ScopedWorkingDirectory cwd(Dir("elsewhere"));
    EXPECT_EQ(FindFile(dir_.Path() / "other/../shader/./a.vert"), dir_.Path() / "shader/a.vert");
}

// The error keeps the "asset/.." part, so the reader sees what was asked for and not a cleaned-up
// form.
TEST_F(FindFileTest, MissingFileReportsTheRequestedPathAsGiven) {
    ScopedWorkingDirectory cwd(dir_.Path());
    EXPECT_EQ(ErrorOf([] { FindFile("asset/../missing.json"); }),
              "Could not find any element: [asset/../missing.json].");
}

class LoadProtoTest : public testing::Test {
  protected:
    TempDir dir_;
};

TEST_F(LoadProtoTest, EmptyPathGivesDefaults) {
    const auto level = LoadProtoFromJsonFile<proto::Level>("");
    // A message with no field set serializes to zero bytes, which checks all fields at once.
    EXPECT_EQ(level.ByteSizeLong(), 0u);
}

TEST_F(LoadProtoTest, MissingFileCannotBeOpened) {
    const auto path = dir_.Path() / "missing.json";
    EXPECT_EQ(ErrorOf([&] { LoadProtoFromJsonFile<proto::Level>(path); }),
              "Couldn't open file: " + path.string());
}

TEST_F(LoadProtoTest, MalformedOrUnknownContentFailsWithTheParserStatus) {
    const std::string prefix = "Couldn't parse json status error: ";
    // In order: cut-off JSON, an unknown field, an enum name in the wrong case and an empty file.
    // The last differs from an empty path, which gives defaults.
    const std::string bad_files[] = {
        "{ \"name\": ",
        "{ \"name\": \"x\", \"colour\": 1 }",
        "{ \"textures\": [{ \"pixel_structure\": { \"value\": \"rgb\" } }] }",
        "",
    };
    for (const auto& text : bad_files) {
        const auto path = dir_.WriteFile("bad.json", text);
        const std::string error = ErrorOf([&] { LoadProtoFromJsonFile<proto::Level>(path); });
        // Finding the prefix at position 0 means the text starts with it. The parser's own wording
        // is only required to be present, so it may change freely.
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << text << " gave " << error;
        EXPECT_GT(error.size(), prefix.size()) << text;
    }
}

}  // namespace
}  // namespace vessa::file
