// Escape in the Vulkan window: every GUI plugin switches its presentation.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/opengl/gui/draw_gui_interface.h"
#include "engine/vulkan/gui_toggle.h"
#include "tests/engine/opengl/window_fakes.h"

namespace vessa::vulkan {
namespace {

// A GUI plugin that only keeps its presentation flag.
class FlagGui : public gui::DrawGuiInterface {
  public:
    // The starting state is a parameter so that one test can hold a shown and a hidden plugin
    // together.
    explicit FlagGui(bool visible) : visible_(visible) {}
    std::string GetName() const override { return "gui"; }
    void SetName(const std::string&) override {}
    void Startup(glm::uvec2) override {}
    bool PollEvent(const SDL_Event&) override { return false; }
    void PreRender(UniformInterface&, DeviceInterface&, StaticMeshInterface&,
                   MaterialInterface&) override {}
    bool Update(DeviceInterface&, double) override { return true; }
    void End() override {}
    void AddWindow(std::unique_ptr<gui::GuiWindowInterface>&&) override {}
    void AddOverlayWindow(glm::vec2, glm::vec2,
                          std::unique_ptr<gui::GuiWindowInterface>&&) override {}
    void AddModalWindow(std::unique_ptr<gui::GuiWindowInterface>&&) override {}
    // The return type is a reference and this fake has no window to refer to, so it throws. A call
    // made by mistake would then fail the test.
    gui::GuiWindowInterface& GetWindow(const std::string&) override { throw 0; }
    std::vector<std::string> GetWindowTitles() const override { return {}; }
    void DeleteWindow(const std::string&) override {}
    // Stores the flag that IsVisible reads back, which is how the test sees the effect of a
    // toggle.
    void SetVisible(bool visible) override { visible_ = visible; }
    bool IsVisible() const override { return visible_; }
    void SetKeyboardPassthrough(bool) override {}
    bool IsKeyboardPassthrough() const override { return false; }

  private:
    bool visible_;
};

TEST(GuiToggleTest, EveryGuiPluginSwitchesAndTheLoopGoesOn) {
    // Declared before the plugin that receives it, so it is destroyed after it.
    opengl::test::Journal journal;
    opengl::test::FakePlugin other("other", journal);
    FlagGui shown(true);
    FlagGui hidden(false);
    // The two GUI plugins start in opposite states, so setting both to one common value would
    // fail: each has to flip its own flag. The other plugin comes first to show that it does not
    // stop the search.
    EXPECT_TRUE(ToggleGuiPlugins({&other, &shown, &hidden}));
    EXPECT_FALSE(shown.IsVisible());
    EXPECT_TRUE(hidden.IsVisible());
}

TEST(GuiToggleTest, WithoutAGuiPluginTheLoopEnds) {
    opengl::test::Journal journal;
    opengl::test::FakePlugin other("other", journal);
    EXPECT_FALSE(ToggleGuiPlugins({&other}));
    // An empty list counts as having no GUI plugin, so the result is false here too.
    EXPECT_FALSE(ToggleGuiPlugins({}));
}

}  // namespace
}  // namespace vessa::vulkan
