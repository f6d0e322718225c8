#pragma once

#include <string>
#include <string_view>

namespace velorin::server {

// A client's text as a log line may quote it: printable text stays as it is;
// control characters, invisible and direction-changing ones (which could hide
// or reorder what the operator reads), private-use characters, bytes that are
// not UTF-8 and backslashes are written as escapes (\u{202e}, \x9b, \\).
std::string EscapeClientText(std::string_view text);

}  // namespace velorin::server
