#include "engine/opengl/gui/gui_font.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <stb_truetype.h>

namespace vessa::opengl::gui {

namespace {

// The name the OpenGL 3 back end gives itself.
constexpr char kOpenGlBackEnd[] = "imgui_impl_opengl3";

std::vector<unsigned char> ReadFontFile(const std::filesystem::path& font_file) {
    std::ifstream in(font_file, std::ios::binary);
    // A directory opens but cannot be read.
    if (!in || !std::filesystem::is_regular_file(font_file)) {
        throw std::runtime_error(fmt::format("Couldn't open font file: {}", font_file.string()));
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ImGui reads fonts with the same stb_truetype and stops the program on data
// it cannot read, so the file is tried here first.
bool IsReadableFont(std::vector<unsigned char>& bytes) {
    if (bytes.size() < 12) return false;
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    stbtt_fontinfo info{};
    return offset >= 0 && stbtt_InitFont(&info, bytes.data(), offset) != 0;
}

}  // namespace

void LoadGuiFont(const std::filesystem::path& font_file, float font_size) {
    if (font_file.empty()) {
        ImGui::GetIO().Fonts->AddFontDefault();
        return;
    }
    AddGuiFont(font_file, font_size);
}

ImFont* AddGuiFont(const std::filesystem::path& font_file, float font_size) {
    if (!(font_size > 0.0f)) {
        throw std::runtime_error(fmt::format("Font size must be above 0, got {}.", font_size));
    }
    std::vector<unsigned char> bytes = ReadFontFile(font_file);
    if (!IsReadableFont(bytes)) {
        throw std::runtime_error(fmt::format("Not a TrueType font: {}", font_file.string()));
    }
    // The atlas keeps the data and frees it with ImGui's allocator.
    void* data = IM_ALLOC(bytes.size());
    std::memcpy(data, bytes.data(), bytes.size());
    ImFontConfig config;
    const std::string name = font_file.filename().string();
    std::snprintf(config.Name, sizeof(config.Name), "%s", name.c_str());
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()),
                                                      font_size, &config);
}

void RebuildGuiFontTexture() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->ClearTexData();
    // Without a font texture yet, the back end makes one from the atlas at
    // its first frame.
    const bool opengl_back_end = io.BackendRendererName != nullptr &&
                                 std::strcmp(io.BackendRendererName, kOpenGlBackEnd) == 0;
    if (opengl_back_end && io.Fonts->TexID != ImTextureID{}) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    } else {
        io.Fonts->Build();
    }
}

}  // namespace vessa::opengl::gui
