#include "server/server_options.h"

#include <stdexcept>

namespace velorin::server {

ServerOptions ParseServerOptions(const std::vector<std::string>& arguments) {
    ServerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw std::invalid_argument(argument + " needs a value");
            }
            return arguments[++i];
        };
        if (argument == "--address") {
            options.address = value();
        } else if (argument == "--world") {
            options.world_file = value();
        } else if (argument == "--certificate") {
            options.certificate_file = value();
        } else if (argument == "--key") {
            options.key_file = value();
        } else if (argument == "--insecure") {
            options.insecure = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else {
            throw std::invalid_argument("unknown option " + argument);
        }
    }
    if (options.address.empty()) {
        throw std::invalid_argument("--address needs a value");
    }
    return options;
}

std::string ServerUsage() {
    return "usage: velorin-server [--address HOST:PORT] [--world FILE.json] [--insecure]\n"
           "                      [--certificate FILE.pem] [--key FILE.key]\n"
           "  --address      where to listen (default localhost:50051)\n"
           "  --world        the world file (default asset/json/server_world.json)\n"
           "  --insecure     serve without TLS\n"
           "  --certificate  TLS certificate chain (default asset/tls/server.pem)\n"
           "  --key          its private key (default asset/tls/server.key)\n";
}

}  // namespace velorin::server
