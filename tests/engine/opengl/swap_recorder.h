#pragma once

#include <string>
#include <vector>

namespace vessa::opengl::test {

// While set, every SDL_GL_SwapWindow of the test program writes "swap" into
// this journal before it swaps. Null: swaps are not recorded.
void RecordSwapsInto(std::vector<std::string>* journal);

}  // namespace vessa::opengl::test
