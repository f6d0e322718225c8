#pragma once

#include <string>

namespace velorin {

// Tells the player why the game ended: in a message box captioned "Exception",
// or on standard error when no message box can be shown (no display).
void ShowFatalError(const std::string& message);

}  // namespace velorin
