#pragma once

#include <memory>

#include "engine/level_interface.h"
#include "engine/program_interface.h"
#include "engine/proto/program.pb.h"

namespace vessa::proto {

// Compiles the program's shader pair, resolves its input and output textures
// and its built-in mesh in level, and sets its fixed uniform values. Null when
// a texture or built-in mesh does not resolve; throws for an unknown scene type
// or an unsupported uniform value.
std::unique_ptr<ProgramInterface> CreateProgramFromProto(const Program& program,
                                                         const LevelInterface& level);

}  // namespace vessa::proto
