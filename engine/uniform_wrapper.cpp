/*
 * Stores the uniform values of one draw in two maps keyed by name, one for floats and one for
 * 32-bit integers, and hands them back as copies. A setter pairs a flat value list with its size
 * in one map entry; the getters look the entry up through MapAt and return one half of it. The
 * maps are independent, so the same name can hold a float entry and an integer entry at once.
 */
#include "engine/uniform_wrapper.h"

#include "engine/map_at.h"

namespace vessa {

namespace {

// The keys come out in the map's own order, which for std::map is sorted by name, not the order of
// insertion.
template <typename Map>
std::vector<std::string> Keys(const Map& map) {
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& [key, value] : map) {
        keys.push_back(key);
    }
    return keys;
}

}  // namespace

UniformWrapper::UniformWrapper(const glm::mat4& projection, const glm::mat4& view,
                               const glm::mat4& model, double time)
    : model_(model), projection_(projection), view_(view), time_(time) {}

void UniformWrapper::SetFloatValues(const std::string& name, const std::vector<float>& values,
                                    glm::uvec2 size) {
    // Setting a name again replaces the list and the size together, so the two never stem from
    // different calls.
    float_values_.insert_or_assign(name, Values<float>{values, size});
}

void UniformWrapper::SetIntValues(const std::string& name, const std::vector<std::int32_t>& values,
                                  glm::uvec2 size) {
    int_values_.insert_or_assign(name, Values<std::int32_t>{values, size});
}

std::vector<std::string> UniformWrapper::GetFloatNames() const {
    return Keys(float_values_);
}

std::vector<std::string> UniformWrapper::GetIntNames() const {
    return Keys(int_values_);
}

std::vector<float> UniformWrapper::GetFloatValues(const std::string& name) const {
    return MapAt(float_values_, name).values;
}

std::vector<std::int32_t> UniformWrapper::GetIntValues(const std::string& name) const {
    return MapAt(int_values_, name).values;
}

glm::uvec2 UniformWrapper::GetFloatSize(const std::string& name) const {
    return MapAt(float_values_, name).size;
}

glm::uvec2 UniformWrapper::GetIntSize(const std::string& name) const {
    return MapAt(int_values_, name).size;
}

}  // namespace vessa
