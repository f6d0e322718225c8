#pragma once

// Stand-ins for what a window drives (device, plugins, input handler), each
// writing what happens to it into a shared journal, so that tests see the order
// of a frame. Synthetic SDL events feed the loop.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>
#include <glm/vec2.hpp>

#include "engine/device_interface.h"
#include "engine/input_interface.h"
#include "engine/plugin_interface.h"

namespace vessa::opengl::test {

using Journal = std::vector<std::string>;

// Everything a device does for a window: plugins, Display, Resize, the context.
class FakeDevice : public DeviceInterface {
  public:
    // size: what GetSize answers until a Resize.
    explicit FakeDevice(Journal& journal, void* context = nullptr, glm::uvec2 size = {0, 0})
        : journal_(journal), context_(context), size_(size) {}
    // Notes whether the context it was built on is still alive and current,
    // since a real device releases GPU objects here.
    ~FakeDevice() override {
        const bool context_alive = context_ != nullptr && SDL_GL_GetCurrentContext() == context_;
        journal_.push_back(context_alive ? "~device with context" : "~device");
    }

    void AddPlugin(std::unique_ptr<PluginInterface>&& plugin) override {
        plugins_.push_back(std::move(plugin));
    }
    // Leaves an empty entry, as the real device does after a removal.
    void RemovePlugin(const std::string& name) override {
        for (auto& plugin : plugins_) {
            if (plugin && plugin->GetName() == name) plugin.reset();
        }
    }
    std::vector<PluginInterface*> GetPluginPtrs() const override {
        std::vector<PluginInterface*> pointers;
        for (const auto& plugin : plugins_) pointers.push_back(plugin.get());
        return pointers;
    }
    std::vector<std::string> GetPluginNames() const override { return {}; }
    void Display(double time) override {
        display_times.push_back(time);
        journal_.push_back("display");
    }
    void Resize(glm::uvec2 size) override {
        journal_.push_back(fmt::format("device resize {}x{}", size.x, size.y));
        size_ = size;
    }
    glm::uvec2 GetSize() const override { return size_; }
    void* GetDeviceContext() const override { return context_; }

    void Clear(const glm::vec4& /*color*/) override { Unused(); }
    void Startup(std::unique_ptr<LevelInterface>&& /*level*/) override { Unused(); }
    void Cleanup() override { Unused(); }
    LevelInterface& GetLevel() override { Unused(); }
    void ScreenShot(const std::string& /*file*/) override { Unused(); }
    void SetStereo(StereoEnum /*stereo*/, float /*interocular_distance*/,
                   const glm::vec3& /*focus_point*/, bool /*invert_left_right*/) override {
        Unused();
    }
    DeviceEnum GetDeviceEnum() const override { return device_enum; }
    StereoEnum GetStereoEnum() const override { return StereoEnum::NONE; }
    float GetInterocularDistance() const override { return 0.0f; }
    glm::vec3 GetFocusPoint() const override { return glm::vec3(0.0f); }
    std::unique_ptr<BufferInterface> CreatePointBuffer(std::vector<float>&& /*points*/) override {
        Unused();
    }
    std::unique_ptr<BufferInterface> CreateIndexBuffer(
        std::vector<std::uint32_t>&& /*indices*/) override {
        Unused();
    }
    std::unique_ptr<StaticMeshInterface> CreateStaticMesh(
        const StaticMeshParameter& /*parameter*/) override {
        Unused();
    }
    std::unique_ptr<TextureInterface> CreateTexture(
        const TextureParameter& /*parameter*/) override {
        Unused();
    }

    std::vector<double> display_times;
    DeviceEnum device_enum = DeviceEnum::OPENGL;

  private:
    [[noreturn]] static void Unused() { throw std::logic_error("not used by windows"); }

    Journal& journal_;
    void* context_;
    glm::uvec2 size_;
    std::vector<std::unique_ptr<PluginInterface>> plugins_;
};

// A plugin that records Startup, the events it sees and Update. consume picks
// the events it takes; update_result answers Update.
class FakePlugin : public PluginInterface {
  public:
    FakePlugin(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    void Startup(glm::uvec2 size) override {
        journal_.push_back(fmt::format("startup {} {}x{}", name_, size.x, size.y));
    }
    bool PollEvent(const SDL_Event& event) override {
        seen_event_types.push_back(event.type);
        return consume && consume(event);
    }
    void PreRender(UniformInterface& /*uniform*/, DeviceInterface& /*device*/,
                   StaticMeshInterface& /*static_mesh*/, MaterialInterface& /*material*/) override {
    }
    bool Update(DeviceInterface& /*device*/, double time) override {
        journal_.push_back(fmt::format("update {}", name_));
        update_times.push_back(time);
        return update_result;
    }
    void End() override {}

    std::function<bool(const SDL_Event&)> consume;
    bool update_result = true;
    std::vector<std::uint32_t> seen_event_types;
    std::vector<double> update_times;

  private:
    std::string name_;
    Journal& journal_;
};

// An input handler that records each call as text ("pressed a", "wheel 3",
// ...) with its dt; result answers every call (true keeps the loop going).
class FakeInput : public InputInterface {
  public:
    explicit FakeInput(Journal& journal) : journal_(journal) {}

    bool KeyPressed(char key, double dt) override {
        return Record(fmt::format("pressed {}", key), dt);
    }
    bool KeyReleased(char key, double dt) override {
        return Record(fmt::format("released {}", key), dt);
    }
    bool MouseMoved(glm::vec2 position, glm::vec2 relative, double dt) override {
        return Record(
            fmt::format("moved {} {} {} {}", position.x, position.y, relative.x, relative.y), dt);
    }
    bool MousePressed(char buttons, double dt) override {
        return Record(fmt::format("mouse pressed {}", static_cast<int>(buttons)), dt);
    }
    bool MouseReleased(char buttons, double dt) override {
        return Record(fmt::format("mouse released {}", static_cast<int>(buttons)), dt);
    }
    bool MouseWheel(float value, double dt) override {
        return Record(fmt::format("wheel {}", value), dt);
    }
    void NextFrame() override { journal_.push_back("next frame"); }

    std::function<bool(const std::string& call)> result;
    std::vector<std::string> calls;
    std::vector<double> dts;

  private:
    bool Record(const std::string& call, double dt) {
        calls.push_back(call);
        dts.push_back(dt);
        return result ? result(call) : true;
    }

    Journal& journal_;
};

// Synthetic events, queued for the next SDL_PollEvent.
inline void PushEvent(SDL_Event event) {
    if (SDL_PushEvent(&event) != 1) {
        throw std::runtime_error(fmt::format("SDL_PushEvent: {}", SDL_GetError()));
    }
}

inline void PushKey(std::uint32_t type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    PushEvent(event);
}

inline void PushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    PushEvent(event);
}

}  // namespace vessa::opengl::test
