#include "server/world/character_name.h"

#include <cstdint>

#include <fmt/core.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace velorin::server {

namespace {

// What a name may be made of: what people write names with. Everything else
// either cannot be seen (format characters: bidirectional overrides, zero-width
// joiners, which make a twin of another player's name or reorder a log line),
// controls the terminal or log that shows it, or means nothing outside one
// program (private use, unassigned).
std::optional<std::string> CheckCharacter(UChar32 c) {
    const std::int32_t mask = U_GET_GC_MASK(c);
    if (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_ZS_MASK)) {
        return std::nullopt;
    }
    if (mask & U_GC_CC_MASK) {
        return "character names may not contain control characters";
    }
    if (mask & U_GC_CF_MASK) {
        return "character names may not contain invisible or direction-changing characters";
    }
    return "character names may contain only letters, marks, digits, punctuation and spaces";
}

bool IsSpace(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_ZS_MASK) != 0;
}

std::optional<std::string> CheckName(const std::string& name) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<std::int32_t>(name.size());
    std::int32_t i = 0;
    UChar32 first = -1;
    UChar32 last = -1;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            return "character names must be UTF-8 text";
        }
        if (auto problem = CheckCharacter(c)) {
            return problem;
        }
        first = first < 0 ? c : first;
        last = c;
    }
    if (IsSpace(first) || IsSpace(last)) {
        return "character names may not start or end with a space";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckNewCharacter(const std::string& name, const proto::Vector3& color,
                                             int max_length) {
    if (name.empty()) {
        return "a character needs a name";
    }
    if (name.size() > static_cast<std::size_t>(max_length)) {
        return fmt::format("character names are at most {} bytes", max_length);
    }
    if (auto problem = CheckName(name)) {
        return problem;
    }
    for (const double component : {color.x(), color.y(), color.z()}) {
        if (!(component >= 0.0 && component <= 1.0)) {
            return "colour components must be between 0 and 1";
        }
    }
    return std::nullopt;
}

}  // namespace velorin::server
