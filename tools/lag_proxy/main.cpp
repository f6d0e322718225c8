// velorin-lag-proxy: passes TCP connections on loopback to a game server with
// every byte delayed, until SIGINT or SIGTERM.
#include <pthread.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/lag_proxy/lag_proxy.h"
#include "tools/lag_proxy/lag_proxy_options.h"

int main(int argc, char** argv) {
    using namespace velorin::tools;
    // The proxy's thread inherits this mask, so the stop signals reach sigwait here.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    try {
        const LagProxyOptions options =
            ParseLagProxyOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::cout << LagProxyUsage();
            return 0;
        }
        const LagProxy proxy(options.settings);
        std::cout << "listening on " << proxy.ListeningAddress() << std::endl;
        int signal = 0;
        sigwait(&stop_signals, &signal);
        return 0;
    } catch (const std::invalid_argument& error) {
        std::cerr << "velorin-lag-proxy: " << error.what() << "\n" << LagProxyUsage();
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "velorin-lag-proxy: " << error.what() << "\n";
        return 1;
    }
}
