// libFuzzer entry for page descriptions: the JSON text of one page, read as the
// client reads its parameters, is drawn once by PageRenderer inside an ImGui
// frame, with the variables the client's three pages are given (the play page's
// list of characters included). Any input either draws or ends with one of the
// renderer's own errors: a message its header lists, or an expression the
// parser refused, with its place in the page. Anything else (another message or
// exception type, a sanitizer report, a hang) is a fault.
//
// The frame has no renderer back end: the font atlas, with the client's fonts,
// is built on the CPU and nothing draws the frame, so no display is needed.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <imgui.h>

#include "client/overlay/font_table.h"
#include "client/overlay/page_renderer.h"
#include "engine/file.h"
#include "engine/logger.h"
#include "proto/client_parameter.pb.h"

namespace {

using velorin::overlay::PageRenderer;

const std::filesystem::path kSourceDirectory = VELORIN_SOURCE_DIR;

// The client's parameters, with the font file found from the source tree.
const proto::ClientParameter& Parameter() {
    static const proto::ClientParameter parameter = [] {
        auto loaded = vessa::file::LoadProtoFromJsonFile<proto::ClientParameter>(
            kSourceDirectory / "asset/json/client_parameter.json");
        loaded.set_font_file((kSourceDirectory / loaded.font_file()).string());
        return loaded;
    }();
    return parameter;
}

// What the title, state and play overlays set before they draw.
void SetVariables(PageRenderer& page) {
    page.SetVariable("timer_s", 12.5);
    page.SetText("music_name", "Theme");
    page.SetText("authors_name", "Composer");
    page.SetText("state_text", "Connecting...");
    page.SetText("character_name", "player");
    page.SetText("player_character.name", "player");
    page.SetVariable("player_character.mass", 42.0);
    page.SetVariable("player_character.color[0]", 0.25);
    page.SetVariable("player_character.color[1]", 0.5);
    page.SetVariable("player_character.color[2]", 0.75);
    constexpr int kEntries = 11;
    for (int i = 0; i < kEntries; ++i) {
        const bool more = i == kEntries - 1;
        page.SetText(fmt::format("character[{}].name", i),
                     more ? "and more..." : fmt::format("bot{}", i));
        page.SetVariable(fmt::format("character[{}].mass", i), more ? 0.0 : 10.0 + i);
        for (int c = 0; c < 3; ++c) {
            page.SetVariable(fmt::format("character[{}].color[{}]", i, c), more ? 0.0 : 0.1 * c);
        }
    }
    page.SetVariable("character_count", kEntries);
    // No texture is ever sampled: the frame is not drawn.
    page.SetImage("portrait", reinterpret_cast<ImTextureID>(std::uintptr_t{1}));
}

// The renderer's own messages; an expression error names its place in the page.
bool IsRendererError(const std::string& message) {
    static const std::set<std::string> messages = {
        "Unknown page element.", "No position found.", "No size found.", "No color found.",
        "No offset found.",      "No start found.",    "No end found.",  "Unknown decoration."};
    return messages.contains(message) || message.find(" [page \"") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    vessa::Logger::GetInstance().GetLogger()->set_level(spdlog::level::off);
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    // As the OpenGL back end does: draw lists beyond 65,536 vertices are drawn
    // in parts.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // Outside a frame: loads the client's fonts into the atlas at once.
    velorin::overlay::FontTable::Instance(Parameter());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    proto::PageDescription page;
    try {
        page = vessa::file::LoadProtoFromJsonString<proto::PageDescription>(
            std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::runtime_error&) {
        return 0;
    }
    PageRenderer renderer(Parameter(), page);
    SetVariables(renderer);
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    try {
        renderer.Draw();
    } catch (const std::runtime_error& error) {
        if (!IsRendererError(error.what())) {
            fmt::print(stderr, "Not one of the renderer's errors: {}\n", error.what());
            std::abort();
        }
    }
    ImGui::Render();
    return 0;
}
