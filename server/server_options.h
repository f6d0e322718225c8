#pragma once

#include <string>
#include <vector>

namespace velorin::server {

// The velorin-server command line.
struct ServerOptions {
    std::string address = "localhost:50051";
    // Empty: the default asset (server_files.h).
    std::string world_file;
    bool insecure = false;
    std::string certificate_file;
    std::string key_file;
    // Where to serve the metrics (HOST:PORT); empty for nowhere.
    std::string metrics_address;
    bool help = false;
};

// Throws std::invalid_argument for an unknown option or one without its value.
ServerOptions ParseServerOptions(const std::vector<std::string>& arguments);

std::string ServerUsage();

}  // namespace velorin::server
