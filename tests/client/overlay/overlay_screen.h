#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/opengl/gui/gui_window_interface.h"
#include "proto/client_parameter.pb.h"
#include "tests/support/hidden_gui_window.h"

namespace velorin::test {

using Rgba = std::array<std::uint8_t, 4>;

// The client parameters the game ships (asset/json/client_parameter.json).
// Tests that make overlays in this process use these, so that the process's
// font table is the game's whichever test runs first.
const proto::ClientParameter& ShippedParameter();

// A pixel box on the screen, y down.
struct PixelBox {
    glm::ivec2 min = {0, 0};
    glm::ivec2 max = {0, 0};
};

// Overlays on the GUI plugin of a hidden window in the game presentation, over
// a plain background: what a player sees of them.
class OverlayScreen {
  public:
    OverlayScreen(glm::uvec2 size, glm::vec4 background);

    HiddenGuiWindow& Window() { return window_; }
    glm::uvec2 Size() const { return size_; }
    Rgba Background() const;

    // Adds the overlay at (0, 0) with the screen's size, as the states do, and
    // returns it.
    template <typename Overlay>
    Overlay& Add(std::unique_ptr<Overlay> overlay) {
        Overlay& added = *overlay;
        window_.Gui().AddOverlayWindow({0.0f, 0.0f}, glm::vec2(size_), std::move(overlay));
        return added;
    }

    // As the game makes a frame: the device shows the background picture, the
    // overlays draw over it.
    void Frame() { window_.FrameAsTheGame(); }
    std::vector<DrawnText> Texts() const { return window_.Texts(); }
    // The one line of the last frame whose text is exactly text; throws unless
    // exactly one was drawn.
    DrawnText Line(const std::string& text) const;

    // The pixel at (x, y), y down.
    Rgba Pixel(glm::ivec2 at) const;
    // The pixels of box whose channels are all within tolerance of colour's.
    int CountPixels(const PixelBox& box, Rgba colour, int tolerance) const;
    // The colour most pixels of box have.
    Rgba CommonColour(const PixelBox& box) const;
    // Saves the screen as a PNG.
    void SavePng(const std::filesystem::path& path) const;

  private:
    std::vector<Rgba> Read(const PixelBox& box) const;

    glm::uvec2 size_;
    glm::vec4 background_;
    HiddenGuiWindow window_;
};

// The box of a drawn line, in whole pixels.
PixelBox BoxOf(const DrawnText& line);

// colour with alpha over the opaque under, rounded as a blender would.
Rgba Blend(Rgba colour, Rgba under);

}  // namespace velorin::test
