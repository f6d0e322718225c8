#include "tests/server/metrics/prometheus_text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace velorin::test {

namespace {

const std::string kName = "[a-zA-Z_:][a-zA-Z0-9_:]*";
const std::string kLabel = "[a-zA-Z_][a-zA-Z0-9_]*=\"(?:[^\"\\\\\\n]|\\\\[\\\\\"n])*\"";
const std::regex kHelp("# HELP (" + kName + ")( .*)?");
const std::regex kType("# TYPE (" + kName + ") (counter|gauge|histogram|summary|untyped)");
const std::regex kSample("(" + kName + ")(\\{(?:" + kLabel + "(?:," + kLabel +
                         ")*,?)?\\})? (\\S+)( -?[0-9]+)?");

bool ParseValue(const std::string& text, double& value) {
    // Go's ParseFloat, which Prometheus uses, takes NaN and Inf in any case.
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// The family a sample of name belongs to, given the types declared so far.
std::string FamilyOf(const std::string& name, const std::map<std::string, std::string>& types) {
    if (types.contains(name)) {
        return name;
    }
    for (const std::string suffix : {"_bucket", "_sum", "_count"}) {
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            const std::string family = name.substr(0, name.size() - suffix.size());
            const auto found = types.find(family);
            if (found != types.end() && (found->second == "histogram" ||
                                         (found->second == "summary" && suffix != "_bucket"))) {
                return family;
            }
        }
    }
    return {};
}

}  // namespace

PrometheusText ParsePrometheusText(const std::string& text) {
    PrometheusText parsed;
    std::set<std::string> sampled;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    const auto fail = [&number](const std::string& why) {
        throw std::runtime_error("line " + std::to_string(number) + ": " + why);
    };
    while (std::getline(lines, line)) {
        ++number;
        std::smatch match;
        if (line.empty() || std::regex_match(line, kHelp)) {
            continue;
        }
        if (std::regex_match(line, match, kType)) {
            if (parsed.types.contains(match[1]) || sampled.contains(match[1])) {
                fail("a second TYPE, or one after the samples, of " + match[1].str());
            }
            parsed.types[match[1]] = match[2];
            continue;
        }
        if (line.starts_with("# TYPE") || line.starts_with("# HELP")) {
            fail("a malformed " + line.substr(2, 4) + " line");
        }
        if (line[0] == '#') {
            continue;
        }
        if (!std::regex_match(line, match, kSample)) {
            fail("not a sample");
        }
        const std::string family = FamilyOf(match[1], parsed.types);
        if (family.empty()) {
            fail("a sample of no declared family: " + match[1].str());
        }
        sampled.insert(family);
        double value = 0.0;
        if (!ParseValue(match[3], value)) {
            fail("not a number: " + match[3].str());
        }
        const std::string key = match[1].str() + match[2].str();
        if (!parsed.samples.emplace(key, value).second) {
            fail("a second sample " + key);
        }
    }
    return parsed;
}

std::string Scrape(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        throw std::runtime_error("could not connect to the metrics");
    }
    const std::string request =
        "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::string answer;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(fd, buffer, sizeof(buffer))) > 0) {
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    const auto body = answer.find("\r\n\r\n");
    if (!answer.starts_with("HTTP/1.1 200 OK\r\n") || body == std::string::npos) {
        throw std::runtime_error("not 200 OK: " + answer.substr(0, answer.find("\r\n")));
    }
    return answer.substr(body + 4);
}

}  // namespace velorin::test
