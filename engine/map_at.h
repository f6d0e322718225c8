#pragma once

#include <stdexcept>

namespace vessa {

// The text of the out-of-range error raised by every failed keyed lookup of the
// engine. Callers and logs compare against it, so it must not depend on the
// standard library in use.
inline constexpr const char* kInvalidMapKey = "invalid map<K, T> key";

// map.at(key), raising std::out_of_range with kInvalidMapKey when key is absent.
template <typename Map, typename Key>
auto& MapAt(Map& map, const Key& key) {
    const auto it = map.find(key);
    if (it == map.end()) {
        throw std::out_of_range(kInvalidMapKey);
    }
    return it->second;
}

}  // namespace vessa
