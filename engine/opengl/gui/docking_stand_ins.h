#pragma once

// Our stand-ins for what only Dear ImGui's docking branch has. The GUI plugin is
// written for that branch but built on the regular release Debian ships
// (libimgui-dev, nothing of ImGui is kept in this tree): each docking-only call
// it makes goes through one of these, which leaves it out.

#include <imgui.h>

static_assert(IMGUI_VERSION_NUM >= 18600, "The GUI plugin needs Dear ImGui 1.86 or later.");

namespace vessa::opengl::gui::compat {

// Docking would add ImGuiConfigFlags_DockingEnable, multi-viewports
// ImGuiConfigFlags_ViewportsEnable; neither exists on this release.
inline constexpr ImGuiConfigFlags kDockingConfigFlags = 0;

// Would cover the main viewport with a dock space that sub-windows dock into
// (the windows are placed in a grid instead, window_grid.h).
inline void DockSpaceOverMainViewport() {}

// Would keep the next window in the given viewport instead of letting it float
// out into a platform window of its own.
inline void SetNextWindowViewport(const ImGuiViewport* /*viewport*/) {}

// Would tell whether windows may leave the main window (multi-viewports).
inline bool MultiViewportsEnabled(const ImGuiIO& /*io*/) {
    return false;
}

// Would update and draw the platform windows of windows dragged out of the
// main window.
inline void RenderPlatformWindows() {}

}  // namespace vessa::opengl::gui::compat
