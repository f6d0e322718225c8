#pragma once

#include <optional>
#include <string>

#include "proto/vector_math.pb.h"

namespace velorin::server {

// Why a requested character cannot be made with this name and colour, or nothing
// when it can. A name is 1 to max_length bytes of UTF-8: letters, marks, digits,
// punctuation and spaces, with no space first or last (names reach logs and
// other players' screens, and must look like what they are); colour components
// lie in [0, 1].
std::optional<std::string> CheckNewCharacter(const std::string& name, const proto::Vector3& color,
                                             int max_length);

}  // namespace velorin::server
