/*
 * Builds a chain of SDL video, Vulkan library, window, instance, debug messenger and surface, and
 * takes it down again. Each finished step leaves a mark, either a handle or a flag, and Release
 * reads these marks to see what exists; so one function serves both the destructor and a
 * constructor that failed halfway. NotifyMade comes after the mark is set, so that when an
 * observer throws, the resource just made is released too.
 */
#include "engine/vulkan/sdl_vulkan_context.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <SDL_vulkan.h>
#include <fmt/format.h>

#include "engine/vulkan/debug_messenger.h"
#include "engine/vulkan/lifecycle_observer.h"

namespace vessa::vulkan {

namespace {

// The first argument is the variant, not the major version, so this is 0.5.1, packed as (5 << 12)
// | 1 = 20481.
constexpr std::uint32_t kVessaVersion = VK_MAKE_API_VERSION(0, 0, 5, 1);

// The instance extensions SDL needs for its surfaces, then debug utils.
std::vector<const char*> InstanceExtensions(SDL_Window* window) {
    unsigned int count = 0;
    // With a null array SDL only writes the count. A count of 0 is treated as a failure as well.
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr) || count == 0) {
        throw std::runtime_error(
            fmt::format("Could not get the extension count: {}", SDL_GetError()));
    }
    std::vector<const char*> extensions(count);
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, extensions.data()) || count == 0) {
        throw std::runtime_error(
            fmt::format("Could not get the extension count: {}", SDL_GetError()));
    }
    // SDL writes back how many names it stored. Shrinking to that number keeps null entries out of
    // the list, so the name added next directly follows the last real one.
    extensions.resize(count);
    // The debug messenger can only be created on an instance that has this extension enabled. If
    // SDL asks for 2 extensions, the list ends up with 3.
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    return extensions;
}

}  // namespace

SDLVulkanContext::SDLVulkanContext(glm::uvec2 size, std::uint32_t window_flags,
                                   const char* engine_name) {
    // Stands outside the try block because nothing has been made yet that Release would have to
    // undo.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(fmt::format("Couldn't initialize SDL: {}", SDL_GetError()));
    }
    sdl_initialised_ = true;
    // The destructor does not run for a half-built object: release here.
    try {
        NotifyMade(VulkanResource::SDL);
        if (SDL_Vulkan_LoadLibrary(nullptr) == -1) {
            throw std::runtime_error(
                fmt::format("Couldn't load Vulkan library: {}", SDL_GetError()));
        }
        // Set only once the load has succeeded, so that Release unloads the library only if it was
        // loaded here.
        library_loaded_ = true;
        NotifyMade(VulkanResource::VULKAN_LIBRARY);

        sdl_window_ = SDL_CreateWindow("Vulkan Headless", SDL_WINDOWPOS_UNDEFINED,
                                       SDL_WINDOWPOS_UNDEFINED, static_cast<int>(size.x),
                                       static_cast<int>(size.y), SDL_WINDOW_VULKAN | window_flags);
        if (!sdl_window_) {
            throw std::runtime_error(fmt::format("Couldn't initialize window: {}", SDL_GetError()));
        }
        NotifyMade(VulkanResource::WINDOW);

        // instance_info points into this list, so it must live until vkCreateInstance has
        // returned.
        const std::vector<const char*> extensions = InstanceExtensions(sdl_window_);
        for (const char* extension : extensions) {
            logger_->GetLogger()->info("Extension: {}", extension);
        }
        VkApplicationInfo application{};
        application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
        application.pApplicationName = "Vessa";
        application.applicationVersion = kVessaVersion;
        application.pEngineName = engine_name;
        application.engineVersion = kVessaVersion;
        application.apiVersion = VK_API_VERSION_1_3;
        VkInstanceCreateInfo instance_info{};
        instance_info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        instance_info.pApplicationInfo = &application;
        instance_info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
        instance_info.ppEnabledExtensionNames = extensions.data();
        const VkResult result = vkCreateInstance(&instance_info, nullptr, &instance_);
        // A failed call may leave an unusable value in the handle. It has to be cleared before
        // resultCheck throws, or Release would try to destroy it.
        if (result != VK_SUCCESS) instance_ = VK_NULL_HANDLE;
        vk::resultCheck(static_cast<vk::Result>(result), "vkCreateInstance");
        NotifyMade(VulkanResource::INSTANCE);

        // The messenger functions belong to an extension and are looked up at run time through the
        // instance. The table must therefore be filled after the instance exists and before the
        // messenger is created.
        dispatch_.init(instance_, vkGetInstanceProcAddr);
        messenger_ = vk::Instance(instance_).createDebugUtilsMessengerEXT(
            vk::DebugUtilsMessengerCreateInfoEXT(DebugMessengerCreateInfo()), nullptr, dispatch_);
        NotifyMade(VulkanResource::DEBUG_MESSENGER);

        if (SDL_Vulkan_CreateSurface(sdl_window_, instance_, &surface_) != SDL_TRUE) {
            surface_ = VK_NULL_HANDLE;
            throw std::runtime_error(
                fmt::format("Error while create vulkan surface: {}", SDL_GetError()));
        }
        NotifyMade(VulkanResource::SURFACE);
        // Covers the calls made since the messenger came into being; vkCreateInstance ran before
        // it and is judged by its result code alone.
        RaiseRecordedDebugError();
    } catch (...) {
        // If another step threw while a messenger error was still recorded, Release logs that
        // error, so it does not linger until a later check.
        Release();
        throw;
    }
}

SDLVulkanContext::~SDLVulkanContext() {
    Release();
}

// Each block clears its handle or flag once the resource is gone, so a second call does nothing.
void SDLVulkanContext::Release() noexcept {
    if (messenger_ != VK_NULL_HANDLE) {
        // The messenger and the surface belong to the instance and must go before it; this call
        // also relies on functions looked up through that instance.
        vk::Instance(instance_).destroyDebugUtilsMessengerEXT(messenger_, nullptr, dispatch_);
        messenger_ = VK_NULL_HANDLE;
        NotifyReleased(VulkanResource::DEBUG_MESSENGER);
    }
    if (surface_ != VK_NULL_HANDLE) {
        vkDestroySurfaceKHR(instance_, surface_, nullptr);
        surface_ = VK_NULL_HANDLE;
        NotifyReleased(VulkanResource::SURFACE);
    }
    if (instance_ != VK_NULL_HANDLE) {
        vkDestroyInstance(instance_, nullptr);
        instance_ = VK_NULL_HANDLE;
        NotifyReleased(VulkanResource::INSTANCE);
    }
    // Errors the messenger reported while the objects were released.
    LogRecordedDebugError();
    // The window has to outlast the surface made from it, and SDL is shut down only after the
    // window and the library are gone.
    if (sdl_window_) {
        SDL_DestroyWindow(sdl_window_);
        sdl_window_ = nullptr;
        NotifyReleased(VulkanResource::WINDOW);
    }
    if (library_loaded_) {
        SDL_Vulkan_UnloadLibrary();
        library_loaded_ = false;
        NotifyReleased(VulkanResource::VULKAN_LIBRARY);
    }
    if (sdl_initialised_) {
        SDL_Quit();
        sdl_initialised_ = false;
        NotifyReleased(VulkanResource::SDL);
    }
}

}  // namespace vessa::vulkan
