#include "tests/client/test_log.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace velorin::test {

namespace {

std::vector<vessa::LogLine> AllLines() {
    return vessa::Logger::GetInstance().GetLast(std::numeric_limits<std::uint32_t>::max());
}

}  // namespace

LogMark::LogMark() : start_(AllLines().size()) {}

std::vector<vessa::LogLine> LogMark::Lines() const {
    auto all = AllLines();
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(start_));
    return all;
}

std::size_t LogMark::Count(const std::string& text) const {
    const auto lines = Lines();
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const vessa::LogLine& l) { return l.text == text; }));
}

std::vector<vessa::LogLine> LogMark::StartingWith(const std::string& prefix) const {
    std::vector<vessa::LogLine> found;
    for (const auto& line : Lines()) {
        if (line.text.rfind(prefix, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

bool WaitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) {
            return predicate();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace velorin::test
