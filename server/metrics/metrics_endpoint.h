#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "server/metrics/server_counts.h"

namespace prometheus {
class Exposer;
}  // namespace prometheus

namespace velorin::server {

// http://ADDRESS/metrics: the server's metric families (ServerFamilies) and the
// process' (ProcessFamilies) in Prometheus' text format, served by
// prometheus-cpp's exposer on threads of its own.
//
// Nothing a scraper does can slow the world down. What it is served is read
// as it asks: the counts are relaxed atomics, loaded without any lock of the
// server's, and the process' figures come from /proc. The text is written
// after that, on the exposer's thread, with nothing of the server's held; a
// scraper that reads slowly keeps one of the kThreads threads, for at most
// kWriteTimeout (civetweb's request_timeout_ms).
class MetricsEndpoint {
  public:
    static constexpr int kThreads = 2;
    static constexpr std::chrono::milliseconds kWriteTimeout{5000};

    // Serves at address, "HOST:PORT" (port 0 lets the system choose; see
    // Port). counts outlive the endpoint. Throws std::runtime_error "could not
    // serve metrics on ADDRESS" when it cannot.
    MetricsEndpoint(const std::string& address, ServerCounts counts);
    // Stops serving.
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    int Port() const { return port_; }

  private:
    class Collector;

    // The exposer keeps only a weak pointer to what it collects.
    std::shared_ptr<Collector> collector_;
    std::unique_ptr<prometheus::Exposer> exposer_;
    int port_ = 0;
};

}  // namespace velorin::server
