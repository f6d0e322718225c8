/*
 * Turns the command line into a ServerOptions, starting from the struct's defaults and overwriting
 * a field for each option met. CommandLine walks the arguments and hands out values; the names and
 * the rules about empty values are kept here.
 */
#include "server/server_options.h"

#include <stdexcept>

#include "server/command_line.h"

namespace velorin::server {

ServerOptions ParseServerOptions(const std::vector<std::string>& arguments) {
    ServerOptions options;
    CommandLine line(arguments);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--address") {
            options.address = line.Value();
        } else if (option == "--world") {
            options.world_file = line.Value();
        } else if (option == "--certificate") {
            options.certificate_file = line.Value();
        } else if (option == "--key") {
            options.key_file = line.Value();
        } else if (option == "--metrics") {
            options.metrics_address = line.Value();
            // Empty stands for no metrics at all, so an empty value is refused rather than quietly
            // switching them off.
            if (options.metrics_address.empty()) {
                throw std::invalid_argument("--metrics needs a value");
            }
        } else if (option == "--insecure") {
            options.insecure = true;
        } else if (option == "--help" || option == "-h") {
            // Only notes the wish: the rest of the line is still parsed, and a bad option after it
            // still throws.
            options.help = true;
        } else {
            line.Unknown();
        }
    }
    // Checked after the loop, so only the last --address counts; the default is not empty, so this
    // means an empty value was given.
    if (options.address.empty()) {
        throw std::invalid_argument("--address needs a value");
    }
    return options;
}

// The defaults are written out by hand, so a change to ServerOptions or to the paths in
// server_files.h must be made here too.
std::string ServerUsage() {
    return "usage: velorin-server [--address HOST:PORT] [--world FILE.json] [--insecure]\n"
           "                      [--certificate FILE.pem] [--key FILE.key] [--metrics HOST:PORT]\n"
           "  --address      where to listen (default localhost:50051)\n"
           "  --world        the world file (default asset/json/server_world.json)\n"
           "  --insecure     serve without TLS\n"
           "  --certificate  TLS certificate chain (default asset/tls/server.pem)\n"
           "  --key          its private key (default asset/tls/server.key)\n"
           "  --metrics      serve Prometheus metrics at http://HOST:PORT/metrics (default: "
           "none)\n";
}

}  // namespace velorin::server
