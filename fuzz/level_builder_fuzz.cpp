// libFuzzer entry for the level builder's JSON entry point: any input either
// builds a level or ends with the builder's runtime error (or the level's
// out-of-range lookup error); anything else, or a sanitizer report, is a fault.
//
// Building needs an OpenGL context, so run it under scripts/with-xvfb.sh. It
// works in a fresh asset tree of its own holding two shader pairs, a PNG, an
// OBJ and a PLY file, so that inputs can name files that exist
// (fuzz/level_builder.dict lists those names and the schema's words).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <unistd.h>

#include "engine/file.h"
#include "engine/image.h"
#include "engine/level_builder.h"
#include "engine/logger.h"

namespace {

void Write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void WriteAssets(const std::filesystem::path& root) {
    const std::string vertex =
        "#version 450 core\nlayout(location = 0) in vec3 p;\nuniform mat4 model;\n"
        "void main() { gl_Position = model * vec4(p, 1.0); }\n";
    Write(root / "asset/shader/opengl/flat.vert", vertex);
    Write(root / "asset/shader/opengl/flat.frag",
          "#version 450 core\nuniform vec4 tint;\nuniform float scale;\nuniform int count;\n"
          "uniform vec3 colours[2];\nout vec4 c;\n"
          "void main() { c = tint * scale + vec4(colours[0] + colours[1], float(count)); }\n");
    Write(root / "asset/shader/opengl/sampled.vert", vertex);
    Write(root / "asset/shader/opengl/sampled.frag",
          "#version 450 core\nuniform sampler2D Diffuse;\nuniform samplerCube Sky;\n"
          "out vec4 c;\nvoid main() { c = texture(Diffuse, vec2(0.5)) + texture(Sky, "
          "vec3(1.0)); }\n");
    Write(root / "asset/model/m.obj",
          "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\ng a\nf 1/1/1 2/1/1 3/1/1\n"
          "g b\nf 1 2 3 4\n");
    Write(root / "asset/model/m.ply",
          "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
          "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
          "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
          "0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0 0 0 255\n3 0 1 2\n");
    std::vector<std::uint8_t> pixels(2 * 2 * 3, 128);
    vessa::proto::PixelElementSize element_size;
    element_size.set_value(vessa::proto::PixelElementSize::BYTE);
    vessa::proto::PixelStructure structure;
    structure.set_value(vessa::proto::PixelStructure::RGB);
    vessa::file::Image image({2, 2}, element_size, structure);
    image.SetData(pixels.data());
    std::filesystem::create_directories(root / "asset/image");
    image.SaveImageFile((root / "asset/image/a.png").string());
}

void CreateContext() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_Window* window =
        SDL_CreateWindow("fuzz", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !SDL_GL_CreateContext(window)) {
        throw std::runtime_error(std::string("no OpenGL context: ") + SDL_GetError());
    }
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) throw std::runtime_error("glewInit failed");
}

// Huge textures only measure the driver's memory, not the builder.
bool IsBounded(const vessa::proto::Level& level) {
    if (level.textures_size() > 16 || level.programs_size() > 8) return false;
    for (const auto& texture : level.textures()) {
        if (texture.size().x() > 256 || texture.size().y() > 256) return false;
    }
    return true;
}

}  // namespace

// Leaks of the system libraries behind the OpenGL context (D-Bus, SDL, Mesa)
// are not the builder's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libSDL2\nleak:libGLX_mesa.so\nleak:swrast_dri.so\n"
           "leak:libLLVM\nleak:libX11.so\n";
}

// The working directory becomes the fuzzer's asset tree: give libFuzzer
// absolute paths for the corpus and the dictionary.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const auto root = std::filesystem::temp_directory_path() /
                      ("velorin-level-fuzz-" + std::to_string(::getpid()));
    WriteAssets(root);
    std::filesystem::current_path(root);
    static const std::filesystem::path tree = root;
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(tree, error);
    });
    vessa::Logger::GetInstance().GetLogger()->set_level(spdlog::level::off);
    CreateContext();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vessa::proto::Level level;
    try {
        level = vessa::file::LoadProtoFromJsonString<vessa::proto::Level>(
            std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (!IsBounded(level)) return -1;
    try {
        vessa::proto::BuildLevel({64, 48}, level);
    } catch (const std::runtime_error&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
