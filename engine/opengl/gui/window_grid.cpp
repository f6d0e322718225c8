/*
 * Tiles windows over the main viewport's work area in a near-square grid, filled row by row.
 */
#include "engine/opengl/gui/window_grid.h"

#include <cmath>

#include <imgui.h>

namespace vessa::opengl::gui {

void PlaceNextWindowInGrid(int index, int count) {
    // Needs count above 0; 5 windows give 3 columns and (5 + 2) / 3 = 2 rows.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const int rows = (count + columns - 1) / columns;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 cell(viewport->WorkSize.x / static_cast<float>(columns),
                      viewport->WorkSize.y / static_cast<float>(rows));
    const ImVec2 position(viewport->WorkPos.x + cell.x * static_cast<float>(index % columns),
                          viewport->WorkPos.y + cell.y * static_cast<float>(index / columns));
    // FirstUseEver keeps later frames from undoing the user's moves and resizes.
    ImGui::SetNextWindowPos(position, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(cell, ImGuiCond_FirstUseEver);
}

}  // namespace vessa::opengl::gui
