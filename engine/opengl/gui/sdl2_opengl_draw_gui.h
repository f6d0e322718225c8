#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL_events.h>
#include <glm/vec2.hpp>

#include "engine/device_interface.h"
#include "engine/level_interface.h"
#include "engine/opengl/gui/draw_gui_interface.h"
#include "engine/opengl/gui/event_mouse_position.h"
#include "engine/opengl/gui/gui_window_interface.h"
#include "engine/window_interface.h"

struct ImGuiContext;

namespace vessa::opengl::gui {

// The GUI plugin on SDL2 and OpenGL: Dear ImGui drawn over the frame the device
// rendered, into the default frame buffer.
//
// Windowed presentation (visible): every sub-window in name order and every
// two-dimensional texture of the level in a window of its own. Game
// presentation: only the level's default texture, in one borderless window
// filling the main window, with the overlays on top in name order. In both,
// the modal dialog is a popup over the default texture's window, opened on the
// first frame that window is drawn and closed (and destroyed) on the first
// frame the dialog's End() is true.
//
// Each plugin has its own ImGui context, made current whenever the plugin works.
class SDL2OpenGLDrawGui : public vessa::gui::DrawGuiInterface {
  public:
    // The window's device must be an OpenGL device with its context current.
    // An empty font_file gives ImGui's default font; see LoadGuiFont for the
    // font errors.
    SDL2OpenGLDrawGui(WindowInterface& window, std::filesystem::path font_file, float font_size);
    ~SDL2OpenGLDrawGui() override;
    SDL2OpenGLDrawGui(const SDL2OpenGLDrawGui&) = delete;
    SDL2OpenGLDrawGui& operator=(const SDL2OpenGLDrawGui&) = delete;

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    void Startup(glm::uvec2 size) override { size_ = size; }
    // Gives the event to ImGui (all but SDL_QUIT). Consumed when ImGui wants
    // the mouse or keyboard, unless the game view was under the mouse in the
    // last frame or the passthrough is set.
    bool PollEvent(const SDL_Event& event) override;
    void PreRender(UniformInterface& uniform, DeviceInterface& device,
                   StaticMeshInterface& static_mesh, MaterialInterface& material) override;
    // Draws one GUI frame; false when a sub-window asked to stop.
    bool Update(DeviceInterface& device, double time) override;
    void End() override {}

    // Throws "Cannot create a sub window without a name!" for a nameless window.
    void AddWindow(std::unique_ptr<vessa::gui::GuiWindowInterface>&& window) override;
    // Throws "Cannot create a sub window without a name!" for a nameless window.
    void AddOverlayWindow(glm::vec2 position, glm::vec2 size,
                          std::unique_ptr<vessa::gui::GuiWindowInterface>&& window) override;
    // Throws "Cannot create a sub window without a name!" for a nameless
    // dialog (its name is the popup's title). A dialog replacing an open one
    // is shown only if it has the open one's name.
    void AddModalWindow(std::unique_ptr<vessa::gui::GuiWindowInterface>&& window) override;
    // Throws "Cannot find the window with the name: {}".
    vessa::gui::GuiWindowInterface& GetWindow(const std::string& name) override;
    std::vector<std::string> GetWindowTitles() const override;
    void DeleteWindow(const std::string& name) override;
    void SetVisible(bool visible) override { visible_ = visible; }
    bool IsVisible() const override { return visible_; }
    void SetKeyboardPassthrough(bool passthrough) override { passthrough_ = passthrough; }
    bool IsKeyboardPassthrough() const override { return passthrough_; }

  private:
    // A sub-window (position and size zero) or an overlay.
    struct WindowEntry {
        std::unique_ptr<vessa::gui::GuiWindowInterface> window;
        glm::vec2 position = {0.0f, 0.0f};
        glm::vec2 size = {0.0f, 0.0f};
    };
    struct ContextDeleter {
        void operator()(ImGuiContext* context) const;
    };

    // A texture drawn this frame, with its window's title.
    struct ShownTexture {
        const TextureInterface* texture;
        std::string title;
        bool is_default;
    };

    void MakeCurrent() const;
    // Everything of one frame, the dialog last; false when a sub-window asked
    // to stop.
    bool DrawWindows(LevelInterface& level);
    // In the windowed presentation the windows are all there is to see: the
    // device's picture, drawn over the whole screen before them, would show
    // around them as a second, larger copy of the default texture. Clears the
    // screen to the windows' background instead.
    void ClearBehindWindows() const;
    bool DrawSubWindows(int window_count);
    // The presentation's textures: every two-dimensional one, or only the
    // default one.
    std::vector<ShownTexture> TexturesToShow(LevelInterface& level) const;
    void DrawTexture(const TextureInterface& texture, const std::string& title, bool is_default);
    // The dialog as a popup of the game view's window (the default texture's).
    void DrawModal(const std::string& game_view);
    void DrawOverlays();

    std::map<std::string, WindowEntry> windows_;
    std::map<std::string, WindowEntry> overlays_;
    std::unique_ptr<vessa::gui::GuiWindowInterface> modal_;
    bool modal_opened_ = false;
    std::filesystem::path font_file_;
    WindowInterface& window_;
    DeviceInterface& device_;
    std::string name_ = "DrawGuiInterface";
    glm::uvec2 size_ = {0, 0};
    bool passthrough_ = false;
    // Whether the default texture's window was under the mouse this frame.
    bool hovered_ = false;
    bool visible_ = true;
    float font_size_;
    EventMousePosition mouse_position_;
    // Destroyed before the windows.
    std::unique_ptr<ImGuiContext, ContextDeleter> context_;
};

}  // namespace vessa::opengl::gui
