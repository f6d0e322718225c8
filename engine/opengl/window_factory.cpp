/*
 * Builds the window that matches a device kind and a window kind. OpenGL windows go through one
 * template, which creates the window, asks it for a context and then attaches a device made from
 * that context. Vulkan requests are forwarded with the same window kind and size.
 */
#include "engine/opengl/window_factory.h"

#include <stdexcept>

#include "engine/opengl/device.h"
#include "engine/opengl/sdl_opengl_none.h"
#include "engine/opengl/sdl_opengl_window.h"
#include "engine/vulkan/create_vulkan_window.h"

namespace vessa::opengl {

namespace {

template <typename Window>
std::unique_ptr<WindowInterface> CreateOpenGLWindow(glm::uvec2 size) {
    auto window = std::make_unique<Window>(size);
    void* context = window->CreateGraphicContext();
    // A device needs a context, so the new window is destroyed here and the caller receives null
    // instead of an exception.
    if (context == nullptr) {
        return nullptr;
    }
    window->SetUniqueDevice(std::make_unique<Device>(context, size));
    return window;
}

}  // namespace

std::unique_ptr<WindowInterface> CreateSDLWindow(WindowEnum window_enum, DeviceEnum device_enum,
                                                 glm::uvec2 size) {
    switch (device_enum) {
        case DeviceEnum::OPENGL:
            switch (window_enum) {
                case WindowEnum::NONE:
                    return CreateOpenGLWindow<SDLOpenGLNone>(size);
                case WindowEnum::SDL2:
                    return CreateOpenGLWindow<SDLOpenGLWindow>(size);
                default:
                    throw std::runtime_error("Unsupported window enum.");
            }
        case DeviceEnum::VULKAN:
            return vulkan::CreateVulkanWindow(window_enum, size);
        default:
            throw std::runtime_error("Unsupported device enum.");
    }
}

}  // namespace vessa::opengl
