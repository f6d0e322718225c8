#pragma once

#include <span>
#include <string>

namespace velorin::modal {

// Copies text into buffer, cut to leave room for the terminating NUL; the rest
// of the buffer is zero.
void FillTextBuffer(std::span<char> buffer, const std::string& text);

// A single-line text input on buffer that rejects blanks (space and tab) as
// they are typed and accepts at most buffer.size() - 1 bytes. Whenever the
// input reports a change, target becomes the buffer's text.
void BlankFreeTextField(const char* label, std::span<char> buffer, std::string& target);

}  // namespace velorin::modal
