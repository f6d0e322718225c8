#include "client/overlay/font_table.h"

#include <stdexcept>

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/file.h"
#include "engine/logger.h"
#include "engine/opengl/gui/gui_font.h"

namespace velorin::overlay {

FontTable& FontTable::Instance(const proto::ClientParameter& parameter) {
    // Never destroyed: GUI contexts that outlive the statics still call back
    // into it when they shut down.
    static FontTable* const table = new FontTable(parameter);
    if (ImGuiContext* context = ImGui::GetCurrentContext()) table->Use(context);
    return *table;
}

FontTable::FontTable(const proto::ClientParameter& parameter) {
    for (const proto::FontSize& font_size : parameter.font_sizes()) {
        sizes_.push_back({font_size.text_size_enum(), static_cast<float>(font_size.size())});
    }
    // Absolute, so that later contexts find it whatever the working directory.
    if (!sizes_.empty()) font_file_ = vessa::file::FindFile(parameter.font_file());
}

void FontTable::PushFont(proto::TextSizeEnum size) {
    const ContextFonts& entry = Use(ImGui::GetCurrentContext());
    const auto it = entry.fonts.find(size);
    // No font gives the default one.
    ImGui::PushFont(it == entry.fonts.end() ? nullptr : it->second);
}

void FontTable::PopFont() {
    ImGui::PopFont();
}

FontTable::ContextFonts& FontTable::Use(ImGuiContext* context) {
    const auto [it, inserted] = contexts_.try_emplace(context);
    if (!inserted) return it->second;

    ImGuiContextHook shutdown;
    shutdown.Type = ImGuiContextHookType_Shutdown;
    shutdown.UserData = this;
    shutdown.Callback = [](ImGuiContext* closing, ImGuiContextHook* hook) {
        static_cast<FontTable*>(hook->UserData)->Forget(closing);
    };
    ImGui::AddContextHook(context, &shutdown);

    if (!ImGui::GetIO().Fonts->Locked) {
        Load(context);
    } else {
        // Inside a frame: before the next one, once.
        ImGuiContextHook next_frame;
        next_frame.Type = ImGuiContextHookType_NewFramePre;
        next_frame.UserData = this;
        next_frame.Callback = [](ImGuiContext* starting, ImGuiContextHook* hook) {
            ImGui::RemoveContextHook(starting, hook->HookId);
            static_cast<FontTable*>(hook->UserData)->Load(starting);
        };
        ImGui::AddContextHook(context, &next_frame);
    }
    return it->second;
}

void FontTable::Load(ImGuiContext* context) {
    ContextFonts& entry = contexts_[context];
    if (entry.loaded) return;
    entry.loaded = true;
    const auto logger = vessa::Logger::GetInstance().GetLogger();
    for (const SizeEntry& size : sizes_) {
        try {
            // A later entry of the same size replaces the earlier one; both
            // stay in the atlas.
            entry.fonts[size.size] = vessa::opengl::gui::AddGuiFont(font_file_, size.pixels);
        } catch (const std::runtime_error& error) {
            logger->warn("The {} overlay font is the default font: {}",
                         proto::TextSizeEnum_Name(size.size), error.what());
        }
    }
    if (!entry.fonts.empty()) vessa::opengl::gui::RebuildGuiFontTexture();
}

void FontTable::Forget(ImGuiContext* context) {
    contexts_.erase(context);
}

}  // namespace velorin::overlay
