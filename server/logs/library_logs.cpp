/*
 * Hooks gRPC's and protobuf's log callbacks to one spdlog logger. Both callbacks are plain
 * functions, so they find the logger through an atomic pointer that any library thread may read,
 * and drop the message while it is null.
 */
#include "server/logs/library_logs.h"

#include <atomic>
#include <string>

#include <google/protobuf/stubs/logging.h>
#include <grpc/support/log.h>

namespace velorin::server {

namespace {

std::atomic<spdlog::logger*> g_logger{nullptr};

void LogGrpc(gpr_log_func_args* args) {
    spdlog::logger* logger = g_logger;
    if (logger == nullptr) {
        return;
    }
    const auto level = args->severity == GPR_LOG_SEVERITY_ERROR  ? spdlog::level::err
                       : args->severity == GPR_LOG_SEVERITY_INFO ? spdlog::level::info
                                                                 : spdlog::level::debug;
    // The message is an argument, not the format string, so braces in it are printed as they are.
    logger->log(level, "grpc: {}", args->message);
}

void LogProtobuf(google::protobuf::LogLevel level, const char* /*file*/, int /*line*/,
                 const std::string& message) {
    spdlog::logger* logger = g_logger;
    if (logger == nullptr) {
        return;
    }
    logger->log(level >= google::protobuf::LOGLEVEL_ERROR     ? spdlog::level::err
                : level == google::protobuf::LOGLEVEL_WARNING ? spdlog::level::warn
                                                              : spdlog::level::info,
                "protobuf: {}", message);
}

}  // namespace

void RouteLibraryLogs(std::shared_ptr<spdlog::logger> logger) {
    // Held for good: a library thread may log during the process's exit.
    static auto* kept = new std::shared_ptr<spdlog::logger>();
    *kept = std::move(logger);
    // Set before the handlers are installed, so that their first message already finds a logger.
    g_logger = kept->get();
    gpr_set_log_function(LogGrpc);
    google::protobuf::SetLogHandler(LogProtobuf);
}

}  // namespace velorin::server
