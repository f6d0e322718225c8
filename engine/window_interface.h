#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/device_interface.h"
#include "engine/input_interface.h"
#include "engine/window_enums.h"

namespace vessa {

// An operating-system window with its graphic context, its device and the
// engine's event loop.
struct WindowInterface {
    virtual ~WindowInterface() = default;
    // Runs the event loop, calling loop_callback once per frame.
    virtual void Run(std::function<void()> loop_callback) = 0;
    virtual void SetInputInterface(std::unique_ptr<InputInterface> input_interface) = 0;
    // Key callbacks run on key-down of an SDL key code; the first registration
    // of a key stays.
    virtual void AddKeyCallback(int key, std::function<bool()> callback) = 0;
    virtual void RemoveKeyCallback(int key) = 0;
    virtual void SetUniqueDevice(std::unique_ptr<DeviceInterface> device) = 0;
    virtual DeviceInterface& GetDevice() = 0;
    virtual glm::uvec2 GetSize() const = 0;
    virtual glm::vec2 GetPixelPerInch(std::uint32_t screen) const = 0;
    virtual glm::uvec2 GetDesktopSize() const = 0;
    virtual void* GetWindowContext() const = 0;
    virtual void* CreateGraphicContext() = 0;
    virtual void SetWindowTitle(const std::string& title) = 0;
    virtual void Resize(glm::uvec2 size, FullScreenEnum full_screen_enum) = 0;
    virtual FullScreenEnum GetFullScreenEnum() const = 0;
    virtual WindowEnum GetWindowEnum() const = 0;
};

}  // namespace vessa
