#pragma once

#include <filesystem>

namespace vessa::opengl::gui {

// Makes the TrueType outlines of font_file, at font_size pixels, the only font
// of the current ImGui context; an empty path gives ImGui's default font.
// Checks what ImGui's loader would otherwise stop the program for: throws
// "Couldn't open font file: {}" for a file that cannot be read, "Not a
// TrueType font: {}" for one ImGui cannot read, and "Font size must be above
// 0, got {}." for a size of 0 or less.
void LoadGuiFont(const std::filesystem::path& font_file, float font_size);

}  // namespace vessa::opengl::gui
