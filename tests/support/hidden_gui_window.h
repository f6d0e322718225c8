#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/device_interface.h"
#include "engine/opengl/gui/draw_gui_interface.h"
#include "engine/window_interface.h"
#include "tests/support/drawn_items.h"

namespace velorin::test {

// A texture of a test level, filled with one colour.
struct SolidTexture {
    std::string name;
    glm::uvec2 size = {1, 1};
    glm::vec4 colour = {0.0f, 0.0f, 0.0f, 1.0f};
    bool cube_map = false;
};

// The GUI plugin on a hidden SDL window with a real OpenGL device, driven
// frame by frame with synthetic input, as the window loop would drive it.
// Tests run under Xvfb with Mesa's llvmpipe. The window shuts SDL down when it
// closes, so tests using it get a fresh SDL each time.
//
// ImGui 1.86 sees a mouse press as held for the frame after the press event
// and released in the one after; a click therefore takes two frames.
class HiddenGuiWindow {
  public:
    // Opens the window and creates the plugin with CreateDrawGui (an empty
    // font_file gives ImGui's default font); the device owns the plugin as
    // its first plugin.
    explicit HiddenGuiWindow(glm::uvec2 size, const std::filesystem::path& font_file = {},
                             float font_size = 13.0f);
    ~HiddenGuiWindow();
    HiddenGuiWindow(const HiddenGuiWindow&) = delete;
    HiddenGuiWindow& operator=(const HiddenGuiWindow&) = delete;

    vessa::WindowInterface& Window() { return *window_; }
    vessa::DeviceInterface& Device() { return window_->GetDevice(); }
    vessa::gui::DrawGuiInterface& Gui() { return *gui_; }

    // Starts the device on a level of solid textures and a camera; default
    // names the default texture (the device needs one).
    void ShowTextures(const std::vector<SolidTexture>& textures, const std::string& default_name);

    // One frame of the plugin, 1/60 s after the last: the screen is cleared to
    // black (the device's own picture is not drawn, so what is seen is the
    // GUI's) and the plugin's Update draws. Returns Update's answer.
    bool Frame();
    // One frame as the window's loop makes it: the device shows the level's
    // picture over the whole window, then the GUI draws on top.
    bool FrameAsTheGame();
    void Frames(int count);

    // Input events, handed to the plugin's PollEvent; each returns whether the
    // plugin consumed the event.
    bool Send(const SDL_Event& event);
    bool MoveMouse(glm::vec2 position);
    bool PressMouse(std::uint8_t button = SDL_BUTTON_LEFT);
    bool KeyDown(SDL_Scancode key);
    bool KeyUp(SDL_Scancode key);
    bool TypeText(const std::string& text);
    // Moves the mouse there and clicks, over three frames (hover, press,
    // release).
    void Click(glm::vec2 position);
    // Presses and releases a key, over two frames.
    void PressKey(SDL_Scancode key);

    // Moves and resizes the ImGui window of that name, drawn in an earlier
    // frame, as a player would by dragging it; throws when there is none.
    void PlaceWindow(const std::string& name, glm::vec2 position, glm::vec2 size);

    // The text lines of the last frame (of the ImGui context current after the
    // last call into a plugin: this window's, unless a test made another).
    std::vector<DrawnText> Texts() const;
    // The images of the last frame.
    std::vector<DrawnImage> Images() const;
    // The last frame's lines whose text is exactly text.
    std::vector<DrawnText> FindTexts(const std::string& text) const;
    // Clicks the one line whose text is exactly text; throws unless exactly
    // one was drawn.
    void ClickText(const std::string& text);

    // Pixels of the window (red, green, blue, alpha), bottom row first.
    std::vector<std::array<std::uint8_t, 4>> ReadPixels(glm::uvec4 rect) const;

  private:
    bool SendKey(std::uint32_t type, SDL_Scancode key);

    std::unique_ptr<vessa::WindowInterface> window_;
    vessa::gui::DrawGuiInterface* gui_ = nullptr;
    int frame_ = 0;
};

}  // namespace velorin::test
