#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace vessa {

// The per-draw values a program writes into its shader. A size describes the
// shape of a value: (1, 1) a scalar, (n, 1) n components, (4, 4) a matrix.
class UniformInterface {
  public:
    virtual ~UniformInterface() = default;
    virtual glm::mat4 GetProjection() const = 0;
    virtual glm::mat4 GetView() const = 0;
    virtual glm::mat4 GetModel() const = 0;
    // Seconds since the event loop started.
    virtual double GetTime() const = 0;
    // Replace the entry of that name.
    virtual void SetFloatValues(const std::string& name, const std::vector<float>& values,
                                glm::uvec2 size) = 0;
    virtual void SetIntValues(const std::string& name, const std::vector<std::int32_t>& values,
                              glm::uvec2 size) = 0;
    // Names in ascending order.
    virtual std::vector<std::string> GetFloatNames() const = 0;
    virtual std::vector<std::string> GetIntNames() const = 0;
    // An unknown name raises std::out_of_range "invalid map<K, T> key".
    virtual std::vector<float> GetFloatValues(const std::string& name) const = 0;
    virtual std::vector<std::int32_t> GetIntValues(const std::string& name) const = 0;
    virtual glm::uvec2 GetFloatSize(const std::string& name) const = 0;
    virtual glm::uvec2 GetIntSize(const std::string& name) const = 0;
};

}  // namespace vessa
