#include "server/world/character_name.h"

#include <algorithm>

#include <fmt/core.h>

namespace velorin::server {

std::optional<std::string> CheckNewCharacter(const std::string& name, const proto::Vector3& color,
                                             int max_length) {
    if (name.empty()) {
        return "a character needs a name";
    }
    if (name.size() > static_cast<std::size_t>(max_length)) {
        return fmt::format("character names are at most {} bytes", max_length);
    }
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    if (control) {
        return "character names may not contain control characters";
    }
    for (const double component : {color.x(), color.y(), color.z()}) {
        if (!(component >= 0.0 && component <= 1.0)) {
            return "colour components must be between 0 and 1";
        }
    }
    return std::nullopt;
}

}  // namespace velorin::server
