#pragma once

#include <grpc/support/log.h>

namespace velorin {

// Forwards one gRPC log record to the engine logger as "GRPC: <message>": debug,
// info and error keep their level, any other severity is dropped.
void GrpcLogFunction(gpr_log_func_args* args);

// Routes gRPC's logging into the engine logger, lets only errors through and
// enables every gRPC tracer.
void InstallGrpcLogHook();

}  // namespace velorin
