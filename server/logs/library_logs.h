#pragma once

#include <memory>

#include <spdlog/logger.h>

namespace velorin::server {

// Sends what gRPC and protobuf log (a line per bad request, for one) to logger
// instead of standard error, where a write may block the thread that serves a
// call. The logger is kept for the rest of the process: the libraries' threads
// may log until it ends.
void RouteLibraryLogs(std::shared_ptr<spdlog::logger> logger);

}  // namespace velorin::server
