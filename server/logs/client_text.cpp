/*
 * Escapes a client's text one code point at a time, decoding UTF-8 with ICU and choosing by
 * Unicode category what may stand unchanged.
 */
#include "server/logs/client_text.h"

#include <fmt/core.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace velorin::server {

namespace {

bool IsShownAsItIs(UChar32 c) {
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return false;
        default:
            return true;
    }
}

}  // namespace

std::string EscapeClientText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        // U8_NEXT moves i past what it read and gives a negative c for malformed bytes, so the
        // bytes from start up to i are those to escape; a lone 0x9b becomes \x9b.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            for (std::int32_t b = start; b < i; ++b) {
                escaped += fmt::format("\\x{:02x}", bytes[b]);
            }
        } else if (c == '\\') {
            // Doubled, so that a client who types \x9b cannot pass it off as an escape written
            // here.
            escaped += "\\\\";
        } else if (!IsShownAsItIs(c)) {
            escaped += fmt::format("\\u{{{:04x}}}", static_cast<std::uint32_t>(c));
        } else {
            escaped.append(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return escaped;
}

}  // namespace velorin::server
