#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

namespace vessa {

// One buffered message: its spdlog level (trace 0 to off 6) and the text after
// argument substitution, without time stamp, logger name or level.
struct LogLine {
    std::int32_t level = 0;
    std::string text;
};

namespace gui {

// Keeps every message of the run in memory for the logger window.
class GuiLoggerSink : public spdlog::sinks::base_sink<std::mutex> {
  public:
    // Copies the last min(count, size) lines into out, oldest first, under the
    // sink's lock.
    void CopyLastLines(std::uint32_t count, std::vector<LogLine>& out);

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

  private:
    std::vector<LogLine> lines_;
};

}  // namespace gui

// The engine's process-wide logger.
class Logger {
  public:
    // Sink bits; any combination is allowed.
    static constexpr std::uint32_t GUI_SINK = 1;
    static constexpr std::uint32_t CONSOLE_SINK = 2;
    static constexpr std::uint32_t FILE_SINK = 4;

    explicit Logger(std::uint32_t sink_bits);
    virtual ~Logger() = default;

    // Created on first use with the GUI buffer and the file sink; truncates "./log.txt".
    static Logger& GetInstance();

    std::shared_ptr<spdlog::logger> GetLogger() const { return logger_; }

    // The last count buffered lines, oldest first; valid until the next call.
    const std::vector<LogLine>& GetLast(std::uint32_t count);

  private:
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<gui::GuiLoggerSink> gui_sink_;
    std::vector<LogLine> last_lines_;
};

}  // namespace vessa
