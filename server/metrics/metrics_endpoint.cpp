/*
 * Serves the server's and the process' metrics over HTTP. The exposer calls Collector::Collect for
 * each scrape, which reads the counts afresh and appends the process' families, so nothing is
 * cached between scrapes.
 */
#include "server/metrics/metrics_endpoint.h"

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fmt/core.h>
#include <prometheus/collectable.h>
#include <prometheus/exposer.h>

#include "server/metrics/metric_families.h"
#include "server/metrics/process_families.h"

namespace velorin::server {

class MetricsEndpoint::Collector final : public prometheus::Collectable {
  public:
    // Copies only the pointers; the counters behind them stay where they are and are read in
    // Collect.
    explicit Collector(ServerCounts counts) : counts_(counts) {}

    std::vector<prometheus::MetricFamily> Collect() const override {
        std::vector<prometheus::MetricFamily> families = ServerFamilies(Read(counts_));
        for (auto& family : ProcessFamilies()) {
            families.push_back(std::move(family));
        }
        return families;
    }

  private:
    const ServerCounts counts_;
};

MetricsEndpoint::MetricsEndpoint(const std::string& address, ServerCounts counts)
    : collector_(std::make_shared<Collector>(counts)) {
    try {
        exposer_ = std::make_unique<prometheus::Exposer>(std::vector<std::string>{
            "listening_ports", address, "num_threads", std::to_string(kThreads),
            // How long a read of the request or a write of the answer may
            // take in all.
            "request_timeout_ms", std::to_string(kWriteTimeout.count())});
    } catch (const std::exception&) {
        // The exposer's own message does not say why either.
        throw std::runtime_error(fmt::format("could not serve metrics on {}", address));
    }
    // The exposer holds this weakly, so collector_ is what keeps it alive. Being declared before
    // exposer_, it is also destroyed after it.
    exposer_->RegisterCollectable(collector_);
    // With port 0 in the address, only the exposer knows which port the system chose.
    const std::vector<int> ports = exposer_->GetListeningPorts();
    port_ = ports.empty() ? 0 : ports.front();
}

// Defined here because Collector and Exposer are incomplete types in the header, and the smart
// pointer to the exposer needs the whole type to delete it.
MetricsEndpoint::~MetricsEndpoint() = default;

}  // namespace velorin::server
