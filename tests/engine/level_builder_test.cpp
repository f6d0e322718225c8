/*
 * Drives the level builder with small JSON descriptions and checks what comes out: ids, names,
 * sizes, pixels, uniforms and error texts. Build and BuildError take a whole description as text;
 * LevelJson and TextureJson assemble such text, with a texture named screen already in it. The
 * builder works in a fixed order, built-in meshes, textures, programs, materials, and one id
 * counter runs through it, so literal ids such as 11 or 14 follow from how many objects come
 * earlier. Textures and programs are also read back from their OpenGL classes, which is why those
 * tests need a current OpenGL context.
 */
#include "engine/level_builder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/image.h"
#include "engine/opengl/program.h"
#include "engine/opengl/texture.h"
#include "tests/engine/level_builder_fixture.h"

namespace vessa::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// Writes a PNG of width x height RGB bytes (rows bottom first, as images are
// held in memory).
void WritePng(const std::filesystem::path& path, glm::uvec2 size,
              std::vector<std::uint8_t> pixels) {
    // Callers name nested paths such as asset/image/two.png, so the folders are made first;
    // folders that already exist are no error here.
    std::filesystem::create_directories(path.parent_path());
    proto::PixelElementSize element_size;
    element_size.set_value(proto::PixelElementSize::BYTE);
    proto::PixelStructure structure;
    structure.set_value(proto::PixelStructure::RGB);
    file::Image image(size, element_size, structure);
    // SetData gets a bare pointer and no length, so the vector has to hold width x height x 3
    // bytes: 6 for a 2 x 1 image, 12 for 2 x 2. Taking pixels by value keeps the bytes alive until
    // the file is written.
    image.SetData(pixels.data());
    image.SaveImageFile(path.string());
}

// --- Entry points and the fixed order of ids ---------------------------------

TEST_F(LevelBuilderTest, EmptyLevelHasNoDefaultTexture) {
    // The bare object is passed without LevelJson, which would add the screen texture and make the
    // level valid.
    EXPECT_EQ(BuildError("{}"), "should have a default texture.");
}

// Ten ids are gone before the first texture: the cube mesh ends its run at 5 and the quad mesh at
// 10, and the first id of each run, 1 and 6, belongs to a buffer. An object added to a built-in
// mesh would therefore shift the literal ids in the tests below as well.
TEST_F(LevelBuilderTest, OneTextureLevelGetsIdElevenAfterTheBuiltInMeshes) {
    const auto level = Build(R"({"name": "tiny", "default_texture_name": "screen",
                                 "textures": [)" +
                             TextureJson("screen") + "]}");
    EXPECT_EQ(level->GetName(), "tiny");
    EXPECT_EQ(level->GetCubeMeshId(), 5);
    EXPECT_EQ(level->GetQuadMeshId(), 10);
    EXPECT_EQ(level->GetIdFromName("screen"), 11);
    EXPECT_EQ(level->GetDefaultTextureId(), 11);
    EXPECT_EQ(level->GetTextureIds(), std::vector<ObjectId>{11});
    EXPECT_EQ(level->GetTextureFromId(11).GetSize(), glm::uvec2(1, 1));
    EXPECT_EQ(level->GetKindFromId(1), LevelObjectEnum::BUFFER);
    EXPECT_EQ(level->GetKindFromId(6), LevelObjectEnum::BUFFER);
}

// The name the next level's built-in cube mesh gets: the built-in meshes count
// their levels process-wide.
std::string NextCubeMeshName() {
    proto::Level description;
    description.set_default_texture_name("screen");
    auto* texture = description.add_textures();
    texture->set_name("screen");
    texture->mutable_pixel_element_size()->set_value(proto::PixelElementSize::BYTE);
    texture->mutable_pixel_structure()->set_value(proto::PixelStructure::RGB);
    // The throwaway level is built straight from the message and takes one number of the
    // process-wide count itself, which is why the caller needs the number after it.
    const auto level = proto::BuildLevel({1, 1}, description);
    const std::string name = level->GetNameFromId(level->GetCubeMeshId()).value();
    // The number is what follows the last dot: a mesh named CubeMesh.7 gives "7", then 8, and the
    // result is CubeMesh.8. The result holds only until another level is built.
    return "CubeMesh." + std::to_string(std::stoll(name.substr(name.rfind('.') + 1)) + 1);
}

TEST_F(LevelBuilderTest, DefaultTextureMustNameATexture) {
    // Programs and materials come after the check; the built-in meshes exist
    // by then but are no textures.
    for (const std::string name : {"nothing", "p", "m", "cube mesh"}) {
        SCOPED_TRACE(name);
        // The name is worked out right before the level under test is built. A level built in
        // between would make it stale, and the case would then check no more than "nothing" does.
        const std::string default_name = name == "cube mesh" ? NextCubeMeshName() : name;
        EXPECT_EQ(BuildError(R"({"defaultTextureName": ")" + default_name + R"(",
            "textures": [)" + TextureJson("screen") +
                             R"(],
            "programs": [{"name": "p", "shader": "flat", "inputSceneType": {"value": "QUAD"}}],
            "materials": [{"name": "m", "programName": "p"}]})"),
                  "should have a default texture.");
    }
}

TEST_F(LevelBuilderTest, LoadLevelFromFileReadsJson) {
    // The same description goes through a file instead of a string; the default texture must still
    // get id 11, so both entry points share the order of ids.
    const auto path = dir_.WriteFile("asset/json/level.json", LevelJson(R"("name": "from file")"));
    const auto level = proto::LoadLevelFromFile({64, 64}, path);
    EXPECT_EQ(level->GetName(), "from file");
    EXPECT_EQ(level->GetDefaultTextureId(), 11);
}

// Covers three ways for input to fail before any level exists: a path that cannot be opened, a
// field the schema does not know, and JSON that breaks off in the middle.
TEST_F(LevelBuilderTest, UnreadableOrMalformedLevelFilesFail) {
    const auto missing = dir_.Path() / "missing.json";
    try {
        proto::LoadLevelFromFile({64, 64}, missing);
        // Reached only if nothing was thrown. FAIL records the failure and returns, so it cannot
        // be mistaken for the exception caught below.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Couldn't open file: " + missing.string());
    }
    // The JSON is well formed; only the field name colour is unknown to the level message, and
    // that alone has to reject the file.
    const auto unknown_field = dir_.WriteFile("bad.json", LevelJson(R"("colour": 1)"));
    try {
        proto::LoadLevelFromFile({64, 64}, unknown_field);
        FAIL();
    } catch (const std::runtime_error& e) {
        // Only the prefix is compared, because the rest of the text comes from the protobuf parser
        // and may differ between its releases.
        EXPECT_THAT(e.what(), StartsWith("Couldn't parse json status error: "));
    }
    EXPECT_THAT(BuildError("{\"textures\": ["), StartsWith("Couldn't parse json status error: "));
}

// --- Textures ----------------------------------------------------------------

// ... and they keep following the window: each axis's divisor is kept, 0 for
// a fixed one.
TEST_F(LevelBuilderTest, NegativeSizesAreFractionsOfTheWindow) {
    struct Case {
        // The size as written in the description: a value of zero or more is taken as it is, and
        // -n stands for the window's extent on that axis divided by n.
        int x, y;
        glm::uvec2 window;
        glm::uvec2 expected;
        glm::uvec2 divisor;
    };
    // Worked through: -2 of 1920 gives 960 with divisor 2, and -3 of 100 gives 33, as the division
    // drops the remainder. A size of 0 counts as fixed, so its divisor is 0. The last case is the
    // smallest int, spelled as a subtraction because 2147483648 is no int literal; its divisor
    // 2147483648 fits only an unsigned value, so negating it as an int would overflow, and 4000
    // divided by it gives 0.
    for (const Case& c :
         {Case{-2, -1, {1920, 1080}, {960, 1080}, {2, 1}},
          Case{-1, -1, {1280, 720}, {1280, 720}, {1, 1}},
          Case{0, -1, {1280, 720}, {0, 720}, {0, 1}}, Case{3, -3, {1280, 100}, {3, 33}, {0, 3}},
          Case{-2147483647 - 1, 7, {4000, 10}, {0, 7}, {2147483648u, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const auto level = Build(LevelJson("", TextureJson("sized", c.x, c.y)), c.window);
        const TextureInterface& sized = level->GetTextureFromId(level->GetIdFromName("sized"));
        EXPECT_EQ(sized.GetSize(), c.expected);
        // The divisor belongs to the OpenGL class and not to the interface. Casting a reference
        // means that a texture of another class raises std::bad_cast instead of yielding a null
        // pointer.
        EXPECT_EQ(dynamic_cast<const opengl::Texture&>(sized).GetWindowDivisor(), c.divisor);
    }
}

// Puts three kinds of sized texture into one level, one with inline pixels, one cube map and one
// fed by a plugin, so that settings leaking from one to the next would show.
TEST_F(LevelBuilderTest, SizedTexturesTakeTheirPixelsFiltersAndKind) {
    const auto level = Build(LevelJson(
        "", R"({"name": "pixels", "size": {"x": 2, "y": 1}, "pixelElementSize": {"value": "BYTE"},
                "pixelStructure": {"value": "RGB"}, "pixels": "/wAAAP8A",
                "minFilter": {"value": "NEAREST"}, "wrapS": {"value": "REPEAT"}},
            )" +
                TextureJson("cube", 4, 4, R"("cubemap": true, "magFilter": {"value": "NEAREST"})") +
                ", " + TextureJson("plugin", -4, -8, R"("plugin": {"name": "hud"})")));
    const TextureInterface& pixels = level->GetTextureFromId(level->GetIdFromName("pixels"));
    EXPECT_FALSE(pixels.IsCubeMap());
    // Two RGB pixels of one byte per element make six bytes: 255, 0, 0 is the first pixel and 0,
    // 255, 0 the second.
    EXPECT_THAT(pixels.GetPixelsByte(), ElementsAre(255, 0, 0, 0, 255, 0));
    EXPECT_EQ(pixels.GetMinFilter().value(), proto::TextureFilter::NEAREST);
    EXPECT_EQ(pixels.GetWrapS().value(), proto::TextureFilter::REPEAT);
    // Filters left INVALID keep the texture's defaults.
    EXPECT_EQ(pixels.GetMagFilter().value(), proto::TextureFilter::LINEAR);
    EXPECT_EQ(pixels.GetWrapT().value(), proto::TextureFilter::CLAMP_TO_EDGE);

    const TextureInterface& cube = level->GetTextureFromId(level->GetIdFromName("cube"));
    EXPECT_TRUE(cube.IsCubeMap());
    EXPECT_EQ(cube.GetSize(), glm::uvec2(4, 4));
    EXPECT_EQ(cube.GetMagFilter().value(), proto::TextureFilter::NEAREST);

    const TextureInterface& plugin = level->GetTextureFromId(level->GetIdFromName("plugin"));
    // Plugin textures follow the window too: -4 and -8 become 16 and 8, which fits a window of 64
    // x 64.
    EXPECT_EQ(plugin.GetSize(), glm::uvec2(16, 8));
}

TEST_F(LevelBuilderTest, TextureDescriptionErrors) {
    // Each of the three descriptions lacks a piece of the pixel format. The one lacking both
    // reports the element size, which fixes the order of the two checks.
    const std::string no_element =
        R"({"name": "t", "size": {"x": 1, "y": 1}, "pixelStructure": {"value": "RGB"}})";
    const std::string no_structure =
        R"({"name": "t", "size": {"x": 1, "y": 1}, "pixelElementSize": {"value": "BYTE"}})";
    const std::string neither = R"({"name": "t", "size": {"x": 1, "y": 1}})";
    EXPECT_EQ(BuildError(LevelJson("", no_element)), "Invalid pixel element size.");
    EXPECT_EQ(BuildError(LevelJson("", no_structure)), "Invalid pixel structure.");
    EXPECT_EQ(BuildError(LevelJson("", neither)), "Invalid pixel element size.");
    // Inline pixels describe a single image, so together with the cubemap flag they are refused
    // and not spread over six faces.
    EXPECT_EQ(
        BuildError(LevelJson("", TextureJson("c", 1, 1, R"("cubemap": true, "pixels": "AQID")"))),
        "Not implemented!");
    // Five bytes cannot fill 2 x 1 RGBA pixels: OpenGL would read past them.
    EXPECT_EQ(BuildError(LevelJson("", TextureJson("short", 2, 1, R"("pixels": "AQIDBAU=")"))),
              "Texture short of 2x1 needs 8 bytes of pixels, got 5.");
    // LevelJson already contributes a texture called screen, so this one is the second of that
    // name.
    EXPECT_EQ(BuildError(LevelJson("", TextureJson("screen"))), "Name: screen is already in!");
    EXPECT_EQ(BuildError(LevelJson("", TextureJson("f", 1, 1, R"("fileName": "asset/none.png")"))),
              "Could not find any element: [asset/none.png].");
}

TEST_F(LevelBuilderTest, TexturesReadFromImageFiles) {
    // The file is 2 x 1 while the description below claims 7 x 7, so the assertion on the size can
    // tell which of the two was used.
    WritePng(dir_.Path() / "asset/image/two.png", {2, 1}, {255, 0, 0, 0, 0, 255});
    const auto level = Build(LevelJson(
        "", R"({"name": "image", "fileName": "asset/image/two.png", "size": {"x": 7, "y": 7},
                "pixelElementSize": {"value": "BYTE"}, "pixelStructure": {"value": "RGB"},
                "minFilter": {"value": "NEAREST"}})"));
    const TextureInterface& image = level->GetTextureFromId(level->GetIdFromName("image"));
    EXPECT_FALSE(image.IsCubeMap());
    EXPECT_EQ(image.GetSize(), glm::uvec2(2, 1)) << "the size of the image, not the description";
    // PNG is lossless, so the bytes come back unchanged. With a single row this says nothing about
    // the order of rows.
    EXPECT_THAT(image.GetPixelsByte(), ElementsAre(255, 0, 0, 0, 0, 255));
    EXPECT_EQ(image.GetMinFilter().value(), proto::TextureFilter::LINEAR)
        << "files get no filter from the description";
}

TEST_F(LevelBuilderTest, CubeMapsReadFromSixImageFilesInFaceOrder) {
    const std::array<std::string, 6> faces = {"px", "nx", "py", "ny", "pz", "nz"};
    // Every face gets bytes of its own: face i holds i, 10 * i, 200, so face 3 (ny) is 3, 30, 200.
    // Swapped faces would show in the pixel check below. The product is cast back because 10 * i
    // is an int, which braces will not narrow to a byte.
    for (std::uint8_t i = 0; i < 6; ++i) {
        WritePng(dir_.Path() / ("asset/image/" + faces[i] + ".png"), {1, 1},
                 {i, static_cast<std::uint8_t>(10 * i), 200});
    }
    // Both textures below share this fragment; only sky also sets the cubemap flag, so any
    // difference between them comes from the flag.
    const std::string file_names =
        R"("fileNames": {"positiveX": "asset/image/px.png", "negativeX": "asset/image/nx.png",
           "positiveY": "asset/image/py.png", "negativeY": "asset/image/ny.png",
           "positiveZ": "asset/image/pz.png", "negativeZ": "asset/image/nz.png"})";
    const auto level = Build(
        LevelJson("", R"({"name": "sky", "cubemap": true, "pixelElementSize": {"value": "BYTE"},
                "pixelStructure": {"value": "RGB"}, )" +
                          file_names + "}, " + TextureJson("flat", 3, 2, file_names)));
    const TextureInterface& sky = level->GetTextureFromId(level->GetIdFromName("sky"));
    EXPECT_TRUE(sky.IsCubeMap());
    EXPECT_EQ(sky.GetSize(), glm::uvec2(1, 1));
    // The six 1 x 1 faces lie one after another as 18 bytes, in the order +X, -X, +Y, -Y, +Z, -Z,
    // which is also the order of OpenGL's cube map face targets.
    EXPECT_THAT(sky.GetPixelsByte(),
                ElementsAre(0, 0, 200, 1, 10, 200, 2, 20, 200, 3, 30, 200, 4, 40, 200, 5, 50, 200));
    // Without "cubemap" the names are ignored: a sized texture without pixels.
    const TextureInterface& flat = level->GetTextureFromId(level->GetIdFromName("flat"));
    EXPECT_FALSE(flat.IsCubeMap());
    EXPECT_EQ(flat.GetSize(), glm::uvec2(3, 2));

    // A face of another size would be uploaded at the first one's size.
    WritePng(dir_.Path() / "asset/image/nz.png", {2, 2}, std::vector<std::uint8_t>(12, 9));
    EXPECT_THAT(BuildError(LevelJson(
                    "", R"({"name": "sky", "cubemap": true, "pixelElementSize": {"value": "BYTE"},
                            "pixelStructure": {"value": "RGB"}, )" +
                            file_names + "}")),
                HasSubstr("nz.png is 2x2: faces must be square and of the same size (1x1)."));
}

// --- Programs ----------------------------------------------------------------

TEST_F(LevelBuilderTest, ProgramsResolveTexturesAndBuiltInMeshes) {
    // The three programs cover the scene types: QUAD and CUBE lead to a built-in mesh, SCENE to a
    // root node given by name. Texture names resolve whatever their position in the list, since
    // every texture is built before the first program.
    const auto level = Build(LevelJson(R"("programs": [
        {"name": "quad", "shader": "sampled", "inputTextureNames": ["late"],
         "outputTextureNames": ["screen", "second"], "inputSceneType": {"value": "QUAD"}},
        {"name": "cube", "shader": "flat", "outputTextureNames": ["late"],
         "inputSceneType": {"value": "CUBE"}},
        {"name": "scene", "shader": "flat", "inputSceneType": {"value": "SCENE"},
         "inputSceneRootName": "root"}])",
                                       TextureJson("second") + ", " + TextureJson("late")));
    // Textures take their ids in the order of the list after the ten built-in ones, so the first
    // program comes right after late, at 14.
    const ObjectId screen = 11, second = 12, late = 13;
    const ProgramInterface& quad = level->GetProgramFromId(level->GetIdFromName("quad"));
    EXPECT_EQ(level->GetIdFromName("quad"), 14);
    EXPECT_EQ(quad.GetName(), "quad");
    EXPECT_THAT(quad.GetInputTextureIds(), ElementsAre(late));
    EXPECT_THAT(quad.GetOutputTextureIds(), ElementsAre(screen, second));
    EXPECT_EQ(quad.GetInputSceneMeshId(), level->GetQuadMeshId());

    const ProgramInterface& cube = level->GetProgramFromId(level->GetIdFromName("cube"));
    EXPECT_EQ(cube.GetInputSceneMeshId(), level->GetCubeMeshId());
    EXPECT_THAT(cube.GetOutputTextureIds(), ElementsAre(late));

    const ProgramInterface& scene = level->GetProgramFromId(level->GetIdFromName("scene"));
    EXPECT_EQ(scene.GetInputSceneRootName(), "root");
    // A scene program draws the nodes below its root, so asking it for one mesh raises an error
    // instead of returning 0, which could pass for an id.
    EXPECT_THROW(scene.GetInputSceneMeshId(), std::runtime_error) << "no mesh for a scene";
}

// Each case spoils one thing in an otherwise usable program. An unknown texture name gives the
// same error for inputs and outputs, naming the program and not the texture. A scene type left out
// ends like an explicit NONE, because an unset enum reads as 0. In the last case screen is both
// input and output; its id in the error is 11.
TEST_F(LevelBuilderTest, ProgramErrors) {
    struct Case {
        std::string program;
        std::string error;
    };
    const Case cases[] = {
        {R"({"name": "p", "shader": "flat", "outputTextureNames": ["scren"],
             "inputSceneType": {"value": "QUAD"}})",
         "invalid program: p"},
        {R"({"name": "p", "shader": "flat", "inputTextureNames": ["nowhere"],
             "inputSceneType": {"value": "QUAD"}})",
         "invalid program: p"},
        {R"({"name": "p", "shader": "flat"})", "No way 0?"},
        {R"({"name": "p", "shader": "flat", "inputSceneType": {"value": "NONE"}})", "No way 0?"},
        {R"({"name": "p", "shader": "absent", "inputSceneType": {"value": "QUAD"}})",
         "Could not find any element: [asset/shader/opengl/absent.vert]."},
        {R"({"name": "p", "shader": "flat", "inputTextureNames": ["screen"],
             "outputTextureNames": ["screen"], "inputSceneType": {"value": "QUAD"}})",
         "Texture: [11 is already in input texture ids."},  // the program's own check
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(BuildError(LevelJson(R"("programs": [)" + c.program + "]")), c.error);
    }
}

TEST_F(LevelBuilderTest, ProgramParametersAreSetOnce) {
    // The list has one parameter for each supported kind of value, including arrays, a time enum
    // and two plugin values. The last three have to be accepted by the build; their values are not
    // read back here.
    const auto level = Build(LevelJson(R"("programs": [{"name": "p", "shader": "values",
        "inputSceneType": {"value": "QUAD"}, "parameters": [
          {"name": "count", "uniformInt": 7},
          {"name": "scale", "uniformFloat": 0.5},
          {"name": "pair", "uniformVec2": {"x": 1, "y": 2}},
          {"name": "colour", "uniformVec3": {"x": 3, "y": 4, "z": 5}},
          {"name": "tint", "uniformVec4": {"x": 6, "y": 7, "z": 8, "w": 9}},
          {"name": "matrix", "uniformMat4": {"m11": 1, "m22": 1, "m33": 1, "m44": 1,
                                             "m41": 10, "m42": 20, "m43": 30, "m14": 2}},
          {"name": "pairs", "uniformVec2s": {"values": [{"x": 1}, {"y": 2}]}},
          {"name": "colours", "uniformVec3s": {"values": [{"z": 3}, {"x": 4}]}},
          {"name": "tints", "uniformVec4s": {"values": [{"w": 5}, {"x": 6, "y": 7}]}},
          {"name": "time", "uniformEnum": "FLOAT_TIME_S"},
          {"name": "speed", "uniformFloatPlugin": {"name": "hud"}},
          {"name": "lives", "uniformIntPlugin": {}}]}])"));
    // Only the OpenGL class exposes the program's OpenGL id, which the uniform queries below need.
    const auto& program =
        dynamic_cast<const opengl::Program&>(level->GetProgramFromId(level->GetIdFromName("p")));
    const GLuint id = program.GetId();
    // Reads one float uniform back from the driver. count must be at least the number of
    // components of the uniform, 3 for a vec3 or 16 for a mat4, because glGetUniformfv writes them
    // all without knowing the size of the buffer.
    auto floats = [id](const char* name, int count) {
        std::vector<float> values(static_cast<std::size_t>(count));
        glGetUniformfv(id, glGetUniformLocation(id, name), values.data());
        return values;
    };
    GLint count = 0;
    glGetUniformiv(id, glGetUniformLocation(id, "count"), &count);
    EXPECT_EQ(count, 7);
    EXPECT_THAT(floats("scale", 1), ElementsAre(0.5f));
    EXPECT_THAT(floats("pair", 2), ElementsAre(1, 2));
    EXPECT_THAT(floats("colour", 3), ElementsAre(3, 4, 5));
    EXPECT_THAT(floats("tint", 4), ElementsAre(6, 7, 8, 9));
    // Column by column: the translation is m41, m42, m43; m14 is column 1, row 4.
    EXPECT_THAT(floats("matrix", 16),
                ElementsAre(1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1));
    // An element of a uniform array is asked for by its own name. Components left out of the JSON
    // are 0, so {"y": 2} arrives as 0, 2.
    EXPECT_THAT(floats("pairs[1]", 2), ElementsAre(0, 2));
    EXPECT_THAT(floats("colours[0]", 3), ElementsAre(0, 0, 3));
    EXPECT_THAT(floats("colours[1]", 3), ElementsAre(4, 0, 0));
    EXPECT_THAT(floats("tints[0]", 4), ElementsAre(0, 0, 0, 5));
    EXPECT_THAT(floats("tints[1]", 4), ElementsAre(6, 7, 0, 0));
    // Starts at -1, a value the query never returns, so that a call that writes nothing cannot
    // pass for "no program in use".
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "the program is no longer in use";
}

// The number in the error is the field number of the value that was set in the parameter's oneof,
// and 0 if none was. An empty list still selects its field: uniformQuats without values reports
// 17.
TEST_F(LevelBuilderTest, UnsupportedUniformValuesFailWithTheirFieldNumber) {
    struct Case {
        std::string value;
        int field;
    };
    for (const Case& c :
         {Case{R"("uniformQuat": {"w": 1})", 9}, Case{R"("uniformInts": {"values": [1]})", 11},
          Case{R"("uniformFloats": {"values": [1]})", 13},
          Case{R"("uniformQuats": {"values": []})", 17},
          Case{R"("uniformMat4s": {"values": []})", 18}, Case{"", 0}}) {
        SCOPED_TRACE(c.value);
        // The comma is added only along with a value. For the empty case the text is {"name":
        // "tint"}, which is valid JSON without a value, so the builder and not the parser has to
        // refuse it.
        const std::string parameter =
            R"({"name": "tint")" + (c.value.empty() ? "" : ", " + c.value) + "}";
        EXPECT_EQ(BuildError(LevelJson(R"("programs": [{"name": "p", "shader": "values",
                      "inputSceneType": {"value": "QUAD"}, "parameters": [)" +
                                       parameter + "]}]")),
                  "No handle for parameter " + std::to_string(c.field) + "#?");
        // Checked after each failure, because the error is raised while the parameters are being
        // set, and the way out of the build has to reset the program in use as well.
        GLint current = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, 0) << "a failed program is not left in use";
    }
}

// --- Materials ---------------------------------------------------------------

TEST_F(LevelBuilderTest, MaterialListedBeforeItsProgramBuilds) {
    // The JSON puts materials first, yet the ids come out as screen 11, other 12, p 13 and m 14.
    // The order of sections in the file has no influence on the order of building.
    const auto level = Build(LevelJson(R"(
        "materials": [{"name": "m", "programName": "p", "textureNames": ["screen", "other"],
                       "innerNames": ["Diffuse", "Normal"]},
                      {"name": "lost", "programName": "nowhere"}],
        "programs": [{"name": "p", "shader": "sampled", "inputSceneType": {"value": "QUAD"}}])",
                                       TextureJson("other")));
    const ObjectId program_id = level->GetIdFromName("p");
    EXPECT_EQ(program_id, 13);
    EXPECT_EQ(level->GetIdFromName("m"), 14);
    MaterialInterface& material = level->GetMaterialFromId(14);
    EXPECT_EQ(material.GetName(), "m");
    EXPECT_EQ(material.GetProgramId(*level), program_id);
    EXPECT_THAT(material.GetIds(), ElementsAre(11, 12));
    // Texture names and inner names are paired by position: id 12 is other, the second texture, so
    // it gets the second inner name.
    EXPECT_EQ(material.EnableTextureId(12).first, "Normal");
    material.DisableAll();

    // A program name that resolves to nothing builds, and fails when drawn.
    MaterialInterface& lost = level->GetMaterialFromId(level->GetIdFromName("lost"));
    EXPECT_THROW(lost.GetProgramId(*level), std::runtime_error);
}

// An unknown texture name already fails the build here, while an unknown program name in the test
// above fails only when it is looked up. A program name that is missing altogether is refused at
// once. The counts of texture and inner names must match, whether or not the textures repeat.
TEST_F(LevelBuilderTest, MaterialErrors) {
    const std::string program =
        R"("programs": [{"name": "p", "shader": "flat", "inputSceneType": {"value": "QUAD"}}], )";
    EXPECT_EQ(BuildError(LevelJson(program + R"("materials": [{"name": "m", "programName": "p",
                  "textureNames": ["screen", "screen"], "innerNames": ["Diffuse"]}])")),
              "Not the same size for texture and inner names: 2 != 1.");
    EXPECT_EQ(BuildError(LevelJson(program + R"("materials": [{"name": "m"}])")),
              "No program name in m.");
    EXPECT_EQ(BuildError(LevelJson(program + R"("materials": [{"name": "m", "programName": "p",
                  "textureNames": ["nowhere"], "innerNames": ["Diffuse"]}])")),
              "invalid material : m");
}

}  // namespace
}  // namespace vessa::test
