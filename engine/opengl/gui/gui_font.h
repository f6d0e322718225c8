#pragma once

#include <filesystem>

struct ImFont;

namespace vessa::opengl::gui {

// Makes the TrueType outlines of font_file, at font_size pixels, the only font
// of the current ImGui context; an empty path gives ImGui's default font.
// Throws as AddGuiFont does.
void LoadGuiFont(const std::filesystem::path& font_file, float font_size);

// Adds the TrueType outlines of font_file, at font_size pixels, to the current
// ImGui context's font atlas and returns the new font. Checks what ImGui's
// loader would otherwise stop the program for: throws "Couldn't open font
// file: {}" for a file that cannot be read, "Not a TrueType font: {}" for one
// ImGui cannot read, and "Font size must be above 0, got {}." for a size of 0
// or less. The atlas must not be locked (not between NewFrame and Render);
// fonts added after the first frame need RebuildGuiFontTexture.
ImFont* AddGuiFont(const std::filesystem::path& font_file, float font_size);

// Rebuilds the current ImGui context's font atlas and, once the OpenGL back
// end has made its font texture, makes that texture anew from the atlas. The
// context's OpenGL context must be current and the atlas not locked.
void RebuildGuiFontTexture();

}  // namespace vessa::opengl::gui
