/*
 * Installs a stateless function as gRPC's log sink, which looks up the engine logger for each
 * record.
 */
#include "client/network/grpc_log_hook.h"

#include <grpc/grpc.h>

#include "engine/logger.h"

namespace velorin {

void GrpcLogFunction(gpr_log_func_args* args) {
    if (args == nullptr) {
        return;
    }
    // A null message is logged as empty text, as a null C string can't be formatted.
    const char* message = args->message == nullptr ? "" : args->message;
    const auto logger = vessa::Logger::GetInstance().GetLogger();
    switch (args->severity) {
        case GPR_LOG_SEVERITY_DEBUG:
            logger->debug("GRPC: {}", message);
            break;
        case GPR_LOG_SEVERITY_INFO:
            logger->info("GRPC: {}", message);
            break;
        case GPR_LOG_SEVERITY_ERROR:
            logger->error("GRPC: {}", message);
            break;
        default:
            break;
    }
}

void InstallGrpcLogHook() {
    gpr_set_log_function(&GrpcLogFunction);
    // gRPC drops records below this level before calling the hook, so its debug and info cases
    // stay idle.
    gpr_set_log_verbosity(GPR_LOG_SEVERITY_ERROR);
    grpc_tracer_set_enabled("all", 1);
}

}  // namespace velorin
