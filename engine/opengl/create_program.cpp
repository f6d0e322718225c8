/*
 * Builds an OpenGL program from a vertex and a fragment source. The entry points form a chain: a
 * name becomes two paths, the paths become open streams, and CreateProgram reads, compiles,
 * attaches and links their text. A file that cannot be opened or a shader that does not compile
 * raises std::runtime_error before anything is linked.
 */
#include "engine/opengl/create_program.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <GL/glew.h>

#include "engine/file.h"
#include "engine/opengl/program.h"
#include "engine/opengl/shader.h"

namespace vessa::opengl {

namespace {

std::string ReadAll(std::istream& stream) {
    // Stream buffer iterators keep white space, and GLSL needs the line breaks to end its
    // preprocessor directives and // comments.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void Compile(Shader& shader, const std::string& source) {
    if (!shader.LoadFromSource(source)) {
        throw std::runtime_error(shader.GetErrorMessage());
    }
}

std::ifstream OpenFoundFile(const std::filesystem::path& path) {
    const std::filesystem::path found = file::FindFile(path);
    std::ifstream stream(found);
    if (!stream) {
        throw std::runtime_error("Couldn't open file: " + found.string());
    }
    return stream;
}

}  // namespace

std::unique_ptr<ProgramInterface> CreateProgram(const std::string& name,
                                                std::istream& vertex_source,
                                                std::istream& fragment_source) {
    const std::string vertex_text = ReadAll(vertex_source);
    const std::string fragment_text = ReadAll(fragment_source);
    auto program = std::make_unique<Program>(name);
    // Destroyed on return: the OpenGL shaders then go once the program has
    // detached them.
    Shader vertex(GL_VERTEX_SHADER);
    Shader fragment(GL_FRAGMENT_SHADER);
    // Both shaders must compile before either is attached; if one throws, the program and both
    // Shader objects are destroyed on the way out.
    Compile(vertex, vertex_text);
    Compile(fragment, fragment_text);
    program->AttachShader(vertex.GetId());
    program->AttachShader(fragment.GetId());
    // Linking needs both shaders attached and has to happen while the two local Shader objects
    // still exist.
    program->LinkShader();
    return program;
}

std::unique_ptr<ProgramInterface> CreateProgramFromFiles(
    const std::string& name, const std::filesystem::path& vertex_file,
    const std::filesystem::path& fragment_file) {
    // Both files are opened before any compiling, so a missing fragment file is reported ahead of
    // errors in the vertex shader.
    std::ifstream vertex = OpenFoundFile(vertex_file);
    std::ifstream fragment = OpenFoundFile(fragment_file);
    return CreateProgram(name, vertex, fragment);
}

std::unique_ptr<ProgramInterface> CreateProgramFromFile(const std::string& name) {
    const std::string base = "asset/shader/opengl/" + name;
    return CreateProgramFromFiles(name, base + ".vert", base + ".frag");
}

}  // namespace vessa::opengl
