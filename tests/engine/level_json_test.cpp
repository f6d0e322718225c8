// Level files written by hand or by other tools load into the level schema.
#include <gtest/gtest.h>

#include "engine/file.h"
#include "engine/proto/level.pb.h"
#include "tests/support/temp_dir.h"

namespace vessa::proto {
namespace {

// Mixes on purpose the forms the protobuf JSON parser accepts: field names in lowerCamelCase or as
// written in the schema, enum values by name or by number, and bytes as base64. Both tests that
// use it depend on the details, such as the literal "fovDegrees" that one of them replaces.
constexpr const char* kHandWrittenLevel = R"({
  "name": "demo",
  "default_texture_name": "albedo",
  "textures": [
    {
      "name": "albedo",
      "size": { "x": -2, "y": -1 },
      "pixelElementSize": { "value": 4 },
      "pixel_structure": { "value": "RGB_ALPHA" },
      "minFilter": { "value": "LINEAR" },
      "wrap_s": { "value": 7 },
      "pixels": "AAECAw=="
    },
    {
      "name": "sky",
      "cubemap": true,
      "pixel_element_size": { "value": "BYTE" },
      "pixelStructure": { "value": "RGB" },
      "fileNames": { "positiveX": "px.png", "negative_x": "nx.png" }
    }
  ],
  "programs": [
    {
      "name": "p",
      "inputTextureNames": ["sky"],
      "output_texture_names": ["albedo"],
      "inputSceneType": { "value": "SCENE" },
      "input_scene_root_name": "root",
      "shader": "scene",
      "parameters": [
        { "name": "time", "uniformEnum": "FLOAT_TIME_S" },
        { "name": "tint", "uniform_vec3": { "x": 1, "y": 0.5, "z": 0 } },
        { "name": "speed", "uniformFloatPlugin": { "name": "hud" } }
      ]
    }
  ],
  "materials": [
    { "name": "m", "programName": "p", "texture_names": ["sky"], "innerNames": ["Skybox"] }
  ],
  "sceneTree": {
    "default_root_name": "root",
    "defaultCameraName": "camera",
    "sceneMatrices": [
      { "name": "root", "quaternion": { "w": 1 } },
      { "name": "arm", "parent": "root", "matrix": { "m11": 1, "m22": 1, "m33": 1, "m41": 2, "m44": 1 } }
    ],
    "scene_static_meshes": [
      { "name": "clear", "cleanBuffer": { "values": ["CLEAR_COLOR", 2] } },
      { "name": "cube", "parent": "arm", "meshEnum": "CUBE", "materialName": "m",
        "renderTimeEnum": "PRE_RENDER", "render_primitive_enum": 2 }
    ],
    "sceneCameras": [
      { "name": "camera", "position": { "z": -3 }, "target": { "z": 1 }, "up": { "y": 1 },
        "fovDegrees": 65, "aspectRatio": 1.5, "near_clip": 0.1, "farClip": 100 }
    ],
    "sceneLights": [
      { "name": "sun", "lightType": "DIRECTIONAL", "direction": { "y": -1 }, "color": { "x": 1 } }
    ]
  }
})";

TEST(LevelJsonTest, HandWrittenLevelWithBothNameFormsLoads) {
    // The directory has to outlive the load, since the level file is written into it.
    velorin::test::TempDir dir;
    const auto level =
        file::LoadProtoFromJsonFile<Level>(dir.WriteFile("level.json", kHandWrittenLevel));

    EXPECT_EQ(level.name(), "demo");
    EXPECT_EQ(level.default_texture_name(), "albedo");
    // An assertion that ends the test, because the lines below index into the list and an index
    // out of range is not allowed for repeated fields.
    ASSERT_EQ(level.textures_size(), 2);
    const auto& albedo = level.textures(0);
    EXPECT_EQ(albedo.size().x(), -2);
    // Written as the number 4 in the file. The wrap mode below comes from a 7 in the same way,
    // while the pixel structure and the minimum filter are given by name.
    EXPECT_EQ(albedo.pixel_element_size().value(), PixelElementSize::FLOAT);
    EXPECT_EQ(albedo.pixel_structure().value(), PixelStructure::RGB_ALPHA);
    EXPECT_EQ(albedo.min_filter().value(), TextureFilter::LINEAR);
    EXPECT_EQ(albedo.wrap_s().value(), TextureFilter::CLAMP_TO_EDGE);
    // The length is passed explicitly because the data starts with a zero byte; built from the
    // literal alone, the expected string would end there and be empty.
    EXPECT_EQ(albedo.pixels(), std::string("\x00\x01\x02\x03", 4));
    const auto& sky = level.textures(1);
    // The name of the oneof member tells that the six-file form was chosen, although only two of
    // the faces are given.
    EXPECT_EQ(sky.texture_oneof_case(), Texture::kFileNames);
    EXPECT_EQ(sky.file_names().positive_x(), "px.png");
    EXPECT_EQ(sky.file_names().negative_x(), "nx.png");

    const auto& program = level.programs(0);
    EXPECT_EQ(program.input_scene_type().value(), SceneType::SCENE);
    EXPECT_EQ(program.parameters(0).uniform_enum(), Uniform::FLOAT_TIME_S);
    EXPECT_FLOAT_EQ(program.parameters(1).uniform_vec3().y(), 0.5f);
    // A plugin parameter carries no number, only a reference to its source, so the test looks at
    // which member is set.
    EXPECT_EQ(program.parameters(2).value_oneof_case(), Uniform::kUniformFloatPlugin);
    EXPECT_EQ(level.materials(0).inner_names(0), "Skybox");

    const auto& tree = level.scene_tree();
    EXPECT_EQ(tree.default_camera_name(), "camera");
    // The root node is given by a quaternion and the arm by a matrix; what the file does not
    // mention must stay unset, so code can tell the two forms apart.
    EXPECT_TRUE(tree.scene_matrices(0).has_quaternion());
    EXPECT_FALSE(tree.scene_matrices(0).has_matrix());
    EXPECT_FLOAT_EQ(tree.scene_matrices(1).matrix().m41(), 2.0f);
    const auto& clear = tree.scene_static_meshes(0);
    // The list holds one value by name and one by number; the 2 has to arrive as CLEAR_DEPTH.
    ASSERT_EQ(clear.clean_buffer().values_size(), 2);
    EXPECT_EQ(clear.clean_buffer().values(1), CleanBuffer::CLEAR_DEPTH);
    const auto& cube = tree.scene_static_meshes(1);
    EXPECT_EQ(cube.mesh_enum(), SceneStaticMesh::CUBE);
    EXPECT_EQ(cube.render_time_enum(), SceneStaticMesh::PRE_RENDER);
    // Same number, other enum: here the 2 means LINE, so the numbers have to be read per field.
    EXPECT_EQ(cube.render_primitive_enum(), SceneStaticMesh::LINE);
    EXPECT_FLOAT_EQ(tree.scene_cameras(0).fov_degrees(), 65.0f);
    EXPECT_EQ(tree.scene_lights(0).light_type(), SceneLight::DIRECTIONAL);
}

TEST(LevelJsonTest, UnknownFieldAnywhereRejectsTheWholeFile) {
    std::string text = kHandWrittenLevel;
    // The 12 is the length of fovDegrees with its two quotes. The renamed field sits deep inside
    // the scene tree, in a camera, which shows that nested messages are checked too. If the text
    // were not found, replace would throw std::out_of_range here, outside the expectation, and the
    // test would fail.
    text.replace(text.find("\"fovDegrees\""), 12, "\"fieldOfView\"");
    EXPECT_THROW(file::LoadProtoFromJsonString<Level>(text), std::runtime_error);
    // The counter-check: the untouched text loads, so the rename alone caused the error above.
    text = kHandWrittenLevel;
    EXPECT_NO_THROW(file::LoadProtoFromJsonString<Level>(text));
}

TEST(LevelJsonTest, TwoMembersOfOneOneofAreRejected) {
    // The inline pixels and the file name belong to the same oneof of a texture. The parser
    // refuses the pair instead of letting the later one win, as it would in the binary format.
    EXPECT_THROW(file::LoadProtoFromJsonString<Level>(
                     R"({"textures": [{"name": "t", "pixels": "AA==", "fileName": "a.png"}]})"),
                 std::runtime_error);
}

// Level files and tools written elsewhere rely on these wire numbers.
TEST(LevelSchemaTest, FieldNumbersAreFixed) {
    // One expected pair of field name and number, looked up through the descriptor of its message,
    // so no message has to be filled in.
    struct Case {
        const google::protobuf::Descriptor* message;
        const char* field;
        int number;
    };
    // A changed number breaks every binary file already written, and a changed name breaks the
    // JSON files, so an entry should change only if that is intended. The Uniform numbers also
    // show up in the builder's error texts: uniform_floats is the 13 and uniform_mat4s the 18 that
    // level_builder_test.cpp expects.
    const Case cases[] = {
        {Level::descriptor(), "default_texture_name", 2},
        {Level::descriptor(), "textures", 5},
        {Level::descriptor(), "programs", 6},
        {Level::descriptor(), "scene_tree", 7},
        {Level::descriptor(), "materials", 8},
        {Texture::descriptor(), "clear_z", 3},
        {Texture::descriptor(), "clear_color", 16},
        {Texture::descriptor(), "pixels", 13},
        {Texture::descriptor(), "file_name", 14},
        {Texture::descriptor(), "file_names", 15},
        {Texture::descriptor(), "plugin", 17},
        {Program::descriptor(), "input_scene_type", 9},
        {Program::descriptor(), "input_scene_root_name", 5},
        {Program::descriptor(), "parameters", 7},
        {Material::descriptor(), "program_name", 5},
        {Material::descriptor(), "texture_names", 3},
        {Uniform::descriptor(), "uniform_float", 4},
        {Uniform::descriptor(), "uniform_floats", 13},
        {Uniform::descriptor(), "uniform_mat4s", 18},
        {Uniform::descriptor(), "uniform_float_plugin", 19},
        {Uniform::descriptor(), "uniform_int_plugin", 20},
        {SceneStaticMesh::descriptor(), "file_name", 3},
        {SceneStaticMesh::descriptor(), "material_name", 5},
        {SceneStaticMesh::descriptor(), "clean_buffer", 7},
        {SceneStaticMesh::descriptor(), "render_primitive_enum", 8},
        {SceneStaticMesh::descriptor(), "multi_plugin", 10},
        {SceneStaticMesh::descriptor(), "render_time_enum", 11},
        {Plugin::descriptor(), "value", 2},
        {Plugin::descriptor(), "base", 3},
        {UniformQuaternion::descriptor(), "w", 1},
        {UniformMatrix4::descriptor(), "m44", 16},
    };
    for (const auto& c : cases) {
        // The lookup takes the name as written in the schema, not the camelCase form, and returns
        // null for a field that was renamed or removed.
        const auto* field = c.message->FindFieldByName(c.field);
        // Has to stop the test, since the next line reads through the pointer. The message names
        // the field, as the loop itself gives no hint of the case.
        ASSERT_NE(field, nullptr) << c.message->name() << "." << c.field;
        EXPECT_EQ(field->number(), c.number) << c.message->name() << "." << c.field;
    }
    // The package is part of every full message name and of the generated C++ namespace.
    EXPECT_EQ(Level::descriptor()->file()->package(), "vessa.proto");
}

}  // namespace
}  // namespace vessa::proto
