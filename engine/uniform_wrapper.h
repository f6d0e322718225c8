/*
 * Declares a uniform record that owns everything it returns. The matrices and the time come in at
 * construction and have no setters, while named float and integer lists can be set afterwards,
 * each with a size that is kept beside it.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/uniform_interface.h"

namespace vessa {

// The uniform record of one draw: the frame's matrices and time, plus the
// named values plugins add.
class UniformWrapper : public UniformInterface {
  public:
    // Identity matrices, time 0: what a texture is shown on screen with.
    UniformWrapper() = default;
    // All three matrices have the same type, so arguments passed in the wrong order still compile;
    // the order is projection, view, model.
    UniformWrapper(const glm::mat4& projection, const glm::mat4& view, const glm::mat4& model,
                   double time);

    glm::mat4 GetProjection() const override { return projection_; }
    glm::mat4 GetView() const override { return view_; }
    glm::mat4 GetModel() const override { return model_; }
    double GetTime() const override { return time_; }
    void SetFloatValues(const std::string& name, const std::vector<float>& values,
                        glm::uvec2 size) override;
    void SetIntValues(const std::string& name, const std::vector<std::int32_t>& values,
                      glm::uvec2 size) override;
    std::vector<std::string> GetFloatNames() const override;
    std::vector<std::string> GetIntNames() const override;
    // Returns a copy, so the result stays valid when the name is set again.
    std::vector<float> GetFloatValues(const std::string& name) const override;
    std::vector<std::int32_t> GetIntValues(const std::string& name) const override;
    glm::uvec2 GetFloatSize(const std::string& name) const override;
    glm::uvec2 GetIntSize(const std::string& name) const override;

  private:
    template <typename T>
    struct Values {
        std::vector<T> values;
        glm::uvec2 size;
    };

    // glm::mat4(1.0f) has 1 on the diagonal and 0 elsewhere. It is spelled out because a
    // default-constructed glm matrix is not guaranteed to be the identity.
    glm::mat4 model_ = glm::mat4(1.0f);
    glm::mat4 projection_ = glm::mat4(1.0f);
    glm::mat4 view_ = glm::mat4(1.0f);
    // An ordered map: after setting "b" and then "a", GetFloatNames returns "a", "b".
    std::map<std::string, Values<float>> float_values_;
    std::map<std::string, Values<std::int32_t>> int_values_;
    double time_ = 0.0;
};

}  // namespace vessa
