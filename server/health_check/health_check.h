#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace velorin::server {

// What velorin-health-check asks, and of whom.
struct HealthCheckOptions {
    std::string address = "127.0.0.1:50051";
    // The service whose status is asked; empty for the whole server.
    std::string service;
    bool insecure = false;
    // PEM roots the server's certificate must chain to; empty: TLS without
    // checking the certificate (the check asks whether a server serves, not
    // who it is).
    std::string roots_file;
    std::chrono::milliseconds timeout{3000};
    bool help = false;
};

// Throws std::invalid_argument with a message for the user.
HealthCheckOptions ParseHealthCheckOptions(const std::vector<std::string>& arguments);
std::string HealthCheckUsage();

// The process's exit code and the line it prints: 0 and "<address>: SERVING"
// only when the service serves; 1 and "<address>: <status>" for any other
// status, or "<address>: no answer: <code>: <gRPC's message>" when the call
// fails (nothing listening, no answer within the timeout, an unknown service:
// NOT_FOUND).
struct HealthCheckResult {
    int exit_code = 1;
    std::string line;
};

// Asks the standard gRPC health service (grpc.health.v1.Health/Check) once.
// Throws std::runtime_error when the roots file cannot be read.
HealthCheckResult CheckHealth(const HealthCheckOptions& options);

}  // namespace velorin::server
