#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vulkan/vulkan.hpp>

#include "engine/device_interface.h"
#include "engine/logger.h"

namespace vessa::vulkan {

// The Vulkan device: the physical device chosen on the window's instance and a
// logical device with one graphics queue. It draws nothing yet: every
// operation but the getters throws "Not implemented!".
class Device : public DeviceInterface {
  public:
    // instance, surface and dispatch belong to the window and must outlive the
    // device. Logs "Creating Vulkan Device", chooses the physical device (see
    // device_choice.h) and creates the logical device through the dispatch
    // table. Throws "No Vulkan Physical Device found", "No Vulkan Queue Family
    // found", Vulkan-Hpp's exception for a failed Vulkan call, or the text of
    // an error the debug messenger reported during a call.
    Device(VkInstance instance, glm::uvec2 size, VkSurfaceKHR* surface,
           vk::DispatchLoaderDynamic* dispatch);
    // The logical device goes first, then the plugins, then the level.
    ~Device() override;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    void Clear(const glm::vec4& color) override;
    void Startup(std::unique_ptr<LevelInterface>&& level) override;
    void AddPlugin(std::unique_ptr<PluginInterface>&& plugin) override;
    std::vector<PluginInterface*> GetPluginPtrs() const override;
    std::vector<std::string> GetPluginNames() const override;
    void RemovePlugin(const std::string& name) override;
    void Display(double time) override;
    void Cleanup() override;
    void Resize(glm::uvec2 size) override;
    glm::uvec2 GetSize() const override;
    // Throws "No level.": Startup is refused, so there never is one.
    LevelInterface& GetLevel() override;
    // The VkInstance.
    void* GetDeviceContext() const override { return instance_; }
    void ScreenShot(const std::string& file) override;
    void SetStereo(StereoEnum stereo, float interocular_distance, const glm::vec3& focus_point,
                   bool invert_left_right) override;
    DeviceEnum GetDeviceEnum() const override { return DeviceEnum::VULKAN; }
    StereoEnum GetStereoEnum() const override { return stereo_; }
    float GetInterocularDistance() const override { return interocular_distance_; }
    glm::vec3 GetFocusPoint() const override { return focus_point_; }
    std::unique_ptr<BufferInterface> CreatePointBuffer(std::vector<float>&& points) override;
    std::unique_ptr<BufferInterface> CreateIndexBuffer(
        std::vector<std::uint32_t>&& indices) override;
    std::unique_ptr<StaticMeshInterface> CreateStaticMesh(
        const StaticMeshParameter& parameter) override;
    std::unique_ptr<TextureInterface> CreateTexture(const TextureParameter& parameter) override;

    VkPhysicalDevice GetPhysicalDevice() const { return physical_device_; }
    VkDevice GetLogicalDevice() const { return logical_device_; }

  private:
    void DestroyLogicalDevice() noexcept;

    std::unique_ptr<LevelInterface> level_;
    std::vector<std::unique_ptr<PluginInterface>> plugins_;
    VkInstance instance_;
    VkPhysicalDevice physical_device_ = VK_NULL_HANDLE;
    float queue_priority_ = 1.0f;
    vk::Device logical_device_;
    // Kept for the presentation code to come.
    [[maybe_unused]] VkSurfaceKHR* surface_;
    vk::DispatchLoaderDynamic* dispatch_;
    [[maybe_unused]] glm::uvec2 size_;
    StereoEnum stereo_ = StereoEnum::NONE;
    float interocular_distance_ = 0.0f;
    glm::vec3 focus_point_ = {0.0f, 0.0f, 0.0f};
    [[maybe_unused]] bool invert_left_right_ = false;
    Logger* logger_ = &Logger::GetInstance();
};

}  // namespace vessa::vulkan
