#pragma once

#include <cstdint>

namespace vessa {

// Identifies an object of a level. Every kind shares one counter per level,
// the first object gets 1 and 0 means "no object".
using ObjectId = std::int64_t;

}  // namespace vessa
