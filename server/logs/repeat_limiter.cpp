/*
 * Counts lines by kind in a map and decides which may go out. Allow only opens windows and counts;
 * Expire alone ends them, so it must be called regularly or a kind stays held back. The class
 * takes no lock, so its callers must serialise the calls.
 */
#include "server/logs/repeat_limiter.h"

#include <fmt/core.h>

namespace velorin::server {

namespace {

// Kinds tracked at once; lines of further kinds go out unlimited (each is new).
constexpr std::size_t kMostKinds = 1024;
constexpr std::size_t kMostKindLength = 160;

// "player 12 joined" and "player 7 joined" are one kind, as are lines that differ only after the
// first 160 bytes.
std::string KindOf(std::string_view text) {
    std::string kind;
    for (const char c : text.substr(0, kMostKindLength)) {
        if (c < '0' || c > '9') {
            kind += c;
        }
    }
    return kind;
}

}  // namespace

RepeatLimiter::RepeatLimiter(std::size_t burst, Clock::duration window)
    : burst_(burst), window_(window) {}

bool RepeatLimiter::Allow(std::string_view text, Clock::time_point now) {
    std::string kind = KindOf(text);
    auto found = kinds_.find(kind);
    if (found == kinds_.end()) {
        if (kinds_.size() >= kMostKinds) {
            return true;
        }
        found = kinds_.emplace(std::move(kind), Kind{now, 0, 0, std::string(text)}).first;
    }
    Kind& seen = found->second;
    // With a burst of 5, eight lines of a kind in a window give five passed and three held.
    if (seen.passed < burst_) {
        ++seen.passed;
        return true;
    }
    ++seen.held;
    return false;
}

std::vector<std::string> RepeatLimiter::Expire(Clock::time_point now) {
    std::vector<std::string> said;
    for (auto it = kinds_.begin(); it != kinds_.end();) {
        if (now - it->second.start < window_) {
            ++it;
            continue;
        }
        if (it->second.held > 0) {
            said.push_back(fmt::format("{} more lines like this one were held back: {}",
                                       it->second.held, it->second.example));
        }
        it = kinds_.erase(it);
    }
    return said;
}

}  // namespace velorin::server
