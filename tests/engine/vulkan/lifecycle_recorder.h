#pragma once

// Records what the Vulkan back end makes and releases into a journal, and can
// make a construction step fail, through the back end's lifecycle observer.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/vulkan/lifecycle_observer.h"
#include "tests/engine/opengl/window_fakes.h"

namespace vessa::vulkan::test {

using Journal = std::vector<std::string>;

inline std::string ResourceName(VulkanResource resource) {
    switch (resource) {
        case VulkanResource::SDL:
            return "SDL";
        case VulkanResource::VULKAN_LIBRARY:
            return "library";
        case VulkanResource::WINDOW:
            return "window";
        case VulkanResource::INSTANCE:
            return "instance";
        case VulkanResource::DEBUG_MESSENGER:
            return "messenger";
        case VulkanResource::SURFACE:
            return "surface";
        case VulkanResource::LOGICAL_DEVICE:
            return "logical device";
    }
    return "?";
}

// Installed for its lifetime. Journals "made X" and "released X"; after
// journaling "made X" it runs on_made, which may throw to fail that step.
class LifecycleRecorder : public LifecycleObserver {
  public:
    explicit LifecycleRecorder(Journal& journal) : journal_(journal) { SetLifecycleObserver(this); }
    ~LifecycleRecorder() override { SetLifecycleObserver(nullptr); }
    LifecycleRecorder(const LifecycleRecorder&) = delete;
    LifecycleRecorder& operator=(const LifecycleRecorder&) = delete;

    void Made(VulkanResource resource) override {
        journal_.push_back("made " + ResourceName(resource));
        if (on_made) on_made(resource);
    }
    void Released(VulkanResource resource) noexcept override {
        journal_.push_back("released " + ResourceName(resource));
    }

    // Throws "injected failure" once the given resource has been made.
    void FailAfter(VulkanResource failing) {
        on_made = [failing](VulkanResource resource) {
            if (resource == failing) throw std::runtime_error("injected failure");
        };
    }

    std::function<void(VulkanResource)> on_made;

  private:
    Journal& journal_;
};

// An input handler that notes, when it is destroyed, whether SDL was still up.
class JournalingInput : public opengl::test::FakeInput {
  public:
    explicit JournalingInput(Journal& journal) : FakeInput(journal), journal_(journal) {}
    ~JournalingInput() override {
        journal_.push_back(SDL_WasInit(SDL_INIT_VIDEO) ? "~input, SDL up" : "~input, SDL down");
    }

  private:
    Journal& journal_;
};

}  // namespace vessa::vulkan::test
