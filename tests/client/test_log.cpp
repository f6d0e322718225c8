/*
 * Lets client tests read the process-wide logger and slow it down. A mark stores how many lines
 * were buffered when it was made, and each query fetches the buffer afresh and drops that many
 * from the front. A gate adds its own sink to the logger, and the sink sleeps inside the logging
 * call of one matching thread. The polling helper covers conditions that no notification
 * announces.
 */
#include "tests/client/test_log.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string_view>
#include <thread>
#include <utility>

#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>

namespace velorin::test {

namespace {

std::vector<vessa::LogLine> AllLines() {
    return vessa::Logger::GetInstance().GetLast(std::numeric_limits<std::uint32_t>::max());
}

}  // namespace

LogMark::LogMark() : start_(AllLines().size()) {}

std::vector<vessa::LogLine> LogMark::Lines() const {
    auto all = AllLines();
    // With 5 lines at the mark and 8 now, the last 3 remain. The buffer must still hold at least
    // start_ lines.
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
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. An empty prefix matches every line.
        if (line.text.rfind(prefix, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

class LogGate::Sink : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
  public:
    Sink(std::string prefix, std::chrono::milliseconds hold)
        : prefix_(std::move(prefix)), hold_(hold) {}
    bool Passed() const { return passed_; }

  protected:
    // No lock of the sink's own: other threads log on meanwhile.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        const std::string_view text(msg.payload.data(), msg.payload.size());
        // The prefix is tested first, so other lines don't use up the single hold. The exchange
        // lets just one thread through, even when two log matching lines together.
        if (!text.starts_with(prefix_) || held_.exchange(true)) return;
        std::this_thread::sleep_for(hold_);
        // Set after the sleep, so true means the hold is over.
        passed_ = true;
    }
    void flush_() override {}

  private:
    const std::string prefix_;
    const std::chrono::milliseconds hold_;
    std::atomic<bool> held_{false};
    std::atomic<bool> passed_{false};
};

LogGate::LogGate(const std::string& prefix, std::chrono::milliseconds hold)
    : sink_(std::make_shared<Sink>(prefix, hold)) {
    vessa::Logger::GetInstance().GetLogger()->sinks().push_back(sink_);
}

LogGate::~LogGate() {
    auto& sinks = vessa::Logger::GetInstance().GetLogger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

bool LogGate::Passed() const {
    return sink_->Passed();
}

bool WaitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) {
            // One last look, since the condition may have come true during the final sleep.
            return predicate();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace velorin::test
