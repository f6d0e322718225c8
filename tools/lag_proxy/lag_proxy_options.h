#pragma once

#include <string>
#include <vector>

#include "tools/lag_proxy/lag_settings.h"

namespace velorin::tools {

struct LagProxyOptions {
    LagSettings settings;
    bool help = false;
};

// The options of velorin-lag-proxy (the arguments after the program's name).
// Throws std::invalid_argument with a message for the user.
LagProxyOptions ParseLagProxyOptions(const std::vector<std::string>& arguments);

std::string LagProxyUsage();

}  // namespace velorin::tools
