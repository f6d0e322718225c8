#pragma once

// Builds levels from JSON text on the shared OpenGL context, inside a
// temporary asset tree: the working directory is a fresh directory holding the
// shader pairs the test levels use, and tests add images and meshes to it.

#include <exception>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <glm/vec2.hpp>

#include "engine/level_builder.h"
#include "engine/level_interface.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace vessa::test {

// "flat": draws a colour, reads nothing. "sampled": samples "Diffuse".
// "values": one uniform of every kind a level can set.
inline constexpr const char* kFlatVertex = R"(#version 450 core
layout(location = 0) in vec3 in_position;
void main() { gl_Position = vec4(in_position, 1.0); }
)";
inline constexpr const char* kFlatFragment = R"(#version 450 core
out vec4 frag_color;
void main() { frag_color = vec4(1.0); }
)";
inline constexpr const char* kSampledFragment = R"(#version 450 core
uniform sampler2D Diffuse;
out vec4 frag_color;
void main() { frag_color = texture(Diffuse, vec2(0.5)); }
)";
inline constexpr const char* kValuesVertex = R"(#version 450 core
layout(location = 0) in vec3 in_position;
uniform mat4 matrix;
void main() { gl_Position = matrix * vec4(in_position, 1.0); }
)";
inline constexpr const char* kValuesFragment = R"(#version 450 core
uniform int count;
uniform float scale;
uniform vec2 pair;
uniform vec3 colour;
uniform vec4 tint;
uniform vec2 pairs[2];
uniform vec3 colours[2];
uniform vec4 tints[2];
out vec4 frag_color;
void main() {
    frag_color = vec4(colour, float(count)) * scale + tint + vec4(pair, pairs[0]) +
                 vec4(pairs[1], colours[0].xy) + vec4(colours[1], 0.0) + tints[0] + tints[1];
}
)";

// A texture description of 1 x 1 bytes by default.
inline std::string TextureJson(const std::string& name, int x = 1, int y = 1,
                               const std::string& more = "") {
    return R"({"name": ")" + name + R"(", "size": {"x": )" + std::to_string(x) + R"(, "y": )" +
           std::to_string(y) +
           R"(}, "pixelElementSize": {"value": "BYTE"}, "pixelStructure": {"value": "RGB_ALPHA"})" +
           (more.empty() ? "" : ", " + more) + "}";
}

// A level whose default texture "screen" comes first, followed by the other
// textures given, then the other top-level fields given.
inline std::string LevelJson(const std::string& fields = "", const std::string& textures = "") {
    return R"({"defaultTextureName": "screen", "textures": [)" + TextureJson("screen") +
           (textures.empty() ? "" : ", " + textures) + "]" + (fields.empty() ? "" : ", " + fields) +
           "}";
}

class LevelBuilderTest : public velorin::test::GlContextTest {
  protected:
    LevelBuilderTest() : working_directory_(dir_.Path()) {
        dir_.WriteFile("asset/shader/opengl/flat.vert", kFlatVertex);
        dir_.WriteFile("asset/shader/opengl/flat.frag", kFlatFragment);
        dir_.WriteFile("asset/shader/opengl/sampled.vert", kFlatVertex);
        dir_.WriteFile("asset/shader/opengl/sampled.frag", kSampledFragment);
        dir_.WriteFile("asset/shader/opengl/values.vert", kValuesVertex);
        dir_.WriteFile("asset/shader/opengl/values.frag", kValuesFragment);
    }
    void TearDown() override { ExpectNoGlError(); }

    static std::unique_ptr<LevelInterface> Build(const std::string& json,
                                                 glm::uvec2 size = {64, 64}) {
        return proto::LoadLevelFromString(size, json);
    }

    // The message of the error the build ends with.
    static std::string BuildError(const std::string& json, glm::uvec2 size = {64, 64}) {
        try {
            Build(json, size);
        } catch (const std::exception& e) {
            return e.what();
        }
        ADD_FAILURE() << "the build succeeded: " << json;
        return "";
    }

    velorin::test::TempDir dir_;
    velorin::test::ScopedWorkingDirectory working_directory_;
};

}  // namespace vessa::test
