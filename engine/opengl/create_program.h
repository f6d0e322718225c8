#pragma once

#include <filesystem>
#include <istream>
#include <memory>
#include <string>

#include "engine/program_interface.h"

namespace vessa::opengl {

// Compiles both sources, links them and discovers the uniforms. A shader that
// does not compile raises an error whose text is the driver's log.
std::unique_ptr<ProgramInterface> CreateProgram(const std::string& name,
                                                std::istream& vertex_source,
                                                std::istream& fragment_source);

// The files are searched for with vessa::file::FindFile.
std::unique_ptr<ProgramInterface> CreateProgramFromFiles(
    const std::string& name, const std::filesystem::path& vertex_file,
    const std::filesystem::path& fragment_file);

// From "asset/shader/opengl/<name>.vert" and "asset/shader/opengl/<name>.frag".
std::unique_ptr<ProgramInterface> CreateProgramFromFile(const std::string& name);

}  // namespace vessa::opengl
