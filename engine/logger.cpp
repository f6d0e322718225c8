/*
 * Builds an spdlog logger from the sinks chosen by a bit mask and keeps a hold on the GUI sink, so
 * that buffered messages can be read back. Messages enter through spdlog into the sink's list, and
 * GetLast copies the tail of that list into the logger.
 */
#include "engine/logger.h"

#include <algorithm>
#include <stdexcept>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace vessa {

namespace gui {

// The base sink already holds mutex_ when it calls this, so locking again would deadlock. The
// payload is only a view, hence the copy into a string.
void GuiLoggerSink::sink_it_(const spdlog::details::log_msg& msg) {
    lines_.push_back({static_cast<std::int32_t>(msg.level),
                      std::string(msg.payload.begin(), msg.payload.end())});
}

void GuiLoggerSink::CopyLastLines(std::uint32_t count, std::vector<LogLine>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t n = std::min<std::size_t>(count, lines_.size());
    out.assign(lines_.end() - static_cast<std::ptrdiff_t>(n), lines_.end());
}

}  // namespace gui

Logger::Logger(std::uint32_t sink_bits) {
    std::vector<spdlog::sink_ptr> sinks;
    if (sink_bits & CONSOLE_SINK) {
        sinks.push_back(
            std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic));
    }
    if (sink_bits & GUI_SINK) {
        gui_sink_ = std::make_shared<gui::GuiLoggerSink>();
        sinks.push_back(gui_sink_);
    }
    if (sink_bits & FILE_SINK) {
        sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>("./log.txt", true));
    }
    logger_ = std::make_shared<spdlog::logger>("vessa", sinks.begin(), sinks.end());
    // A later logger (tests build several) takes over the name instead of
    // failing to register.
    spdlog::drop("vessa");
    spdlog::register_logger(logger_);
    spdlog::set_default_logger(logger_);
    logger_->info("start logging!");
}

Logger& Logger::GetInstance() {
    static Logger instance(GUI_SINK | FILE_SINK);
    return instance;
}

const std::vector<LogLine>& Logger::GetLast(std::uint32_t count) {
    // Null when the logger was built without GUI_SINK.
    auto sink = std::dynamic_pointer_cast<gui::GuiLoggerSink>(gui_sink_);
    if (!sink) {
        throw std::runtime_error("no buffer sink?");
    }
    sink->CopyLastLines(count, last_lines_);
    return last_lines_;
}

}  // namespace vessa
