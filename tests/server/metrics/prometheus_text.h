#pragma once

#include <map>
#include <string>

namespace velorin::test {

// What a text in Prometheus' exposition format says: each family's type, and
// each sample's value by its name and labels as written
// ("velorin_streams{protocol=\"play\"}").
struct PrometheusText {
    std::map<std::string, std::string> types;
    std::map<std::string, double> samples;
};

// Parses text as Prometheus' text format (version 0.0.4): "# HELP" and
// "# TYPE" lines (a known type, once per family, before its samples), other
// comments, and samples "name{label=\"value\",...} value [timestamp]" of a
// family whose type was given (a histogram's _bucket, _sum and _count, a
// summary's _sum and _count). Throws std::runtime_error "line N: WHY" for the
// first line that is not.
PrometheusText ParsePrometheusText(const std::string& text);

// The body of GET /metrics from 127.0.0.1:port; throws std::runtime_error
// when the answer is not 200 OK.
std::string Scrape(int port);

}  // namespace velorin::test
