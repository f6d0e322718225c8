// velorin-health-check: asks a game server's gRPC health service whether it
// serves, for container health checks and the orchestrator's probes. Exits with
// 0 when it does, 1 when it does not or does not answer, 2 on a bad command line.
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/health_check/health_check.h"

int main(int argc, char** argv) {
    using namespace velorin::server;
    HealthCheckOptions options;
    try {
        options = ParseHealthCheckOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "velorin-health-check: " << error.what() << "\n" << HealthCheckUsage();
        return 2;
    }
    if (options.help) {
        std::cout << HealthCheckUsage();
        return 0;
    }
    try {
        const HealthCheckResult result = CheckHealth(options);
        (result.exit_code == 0 ? std::cout : std::cerr) << result.line << "\n";
        return result.exit_code;
    } catch (const std::exception& error) {
        std::cerr << "velorin-health-check: " << error.what() << "\n";
        return 1;
    }
}
