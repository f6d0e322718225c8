#pragma once

#include <filesystem>
#include <map>
#include <vector>

#include "proto/client_parameter.pb.h"

struct ImFont;
struct ImGuiContext;

namespace velorin::overlay {

// The overlay fonts by text size, one table per process. Its fonts come from
// the font_file and font_sizes of the client parameters given with the first
// request; later requests with other parameters change nothing.
//
// ImGui fonts belong to a context's font atlas, and a process may make and
// destroy several GUI contexts (one per GUI plugin). The table therefore loads
// its fonts into each context it meets: at once when requested outside a
// frame, else at the start of the context's next frame (the atlas cannot take
// fonts during a frame), and forgets them when the context is destroyed.
// Until then that context draws every size with its default font.
class FontTable {
  public:
    // The process's table, made at the first call: the font file is searched
    // for then (vessa::file::FindFile, whose error names the path), unless no
    // size is listed. Loads the fonts into the current ImGui context, if any.
    static FontTable& Instance(const proto::ClientParameter& parameter);

    FontTable(const FontTable&) = delete;
    FontTable& operator=(const FontTable&) = delete;

    // Makes the size's font current in the current ImGui context: the GUI's
    // default font when the size has no entry, its font could not be loaded,
    // or the context's fonts are not loaded yet.
    void PushFont(proto::TextSizeEnum size);
    void PopFont();

  private:
    struct SizeEntry {
        proto::TextSizeEnum size;
        float pixels;
    };
    struct ContextFonts {
        std::map<int, ImFont*> fonts;
        bool loaded = false;
    };

    explicit FontTable(const proto::ClientParameter& parameter);

    // The context's entry, made (and its fonts loaded or scheduled) at the
    // first use.
    ContextFonts& Use(ImGuiContext* context);
    void Load(ImGuiContext* context);
    void Forget(ImGuiContext* context);

    std::filesystem::path font_file_;
    std::vector<SizeEntry> sizes_;
    std::map<ImGuiContext*, ContextFonts> contexts_;
};

}  // namespace velorin::overlay
