#pragma once

#include <optional>
#include <string>

#include "proto/world_parameter.pb.h"
#include "server/world_file.pb.h"

namespace velorin::server {

// Why a reported position and velocity cannot be true, or nothing when they can:
// every component finite, the speed at most rules.max_speed, and the position
// within max_speed * elapsed + position_tolerance of anchor, the position the
// server last placed or accepted elapsed seconds ago.
std::optional<std::string> CheckReportedMotion(const proto::Physic& reported,
                                               const proto::Vector3& anchor, double elapsed,
                                               const ServerRules& rules);

}  // namespace velorin::server
