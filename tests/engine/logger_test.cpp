/*
 * Exercises the logger through its three outlets: the in-memory buffer read back with GetLast, the
 * log.txt file in the working directory, and spdlog's default logger. The tests change into a
 * temporary directory before they build a Logger, so that log.txt lands there. The directory
 * object is declared first and therefore destroyed last, after the working-directory scope has
 * ended. Constructing a Logger already logs one line, "start logging!", which the expected counts
 * include.
 */
#include "engine/logger.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "tests/support/fresh_process.h"
#include "tests/support/temp_dir.h"

namespace vessa {
namespace {

using velorin::test::ReadFile;
using velorin::test::ScopedWorkingDirectory;
using velorin::test::TempDir;

// A final newline adds no empty entry, so "a\nb\n" gives two lines and the size equals the number
// of log records.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LoggerTest, GetLastReturnsSubstitutedLinesOldestFirst) {
    TempDir dir;
    ScopedWorkingDirectory cwd(dir.Path());
    Logger logger(Logger::GUI_SINK);
    logger.GetLogger()->info("player {} has mass {}", "red", 12.5);
    logger.GetLogger()->warn("lost {} frames", 3);
    logger.GetLogger()->debug("below the default level");

    // Asking for more than is stored returns what exists: the start line, the info and the
    // warning. The debug line is dropped by the level filter.
    const auto& all = logger.GetLast(100);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].text, "start logging!");
    // Levels are spdlog's numbers, where info is 2 and warn is 3.
    EXPECT_EQ(all[0].level, 2);
    EXPECT_EQ(all[1].text, "player red has mass 12.5");
    EXPECT_EQ(all[2].text, "lost 3 frames");
    EXPECT_EQ(all[2].level, 3);

    // A smaller count cuts from the old end: the start line goes, and the order stays oldest
    // first.
    const auto& last = logger.GetLast(2);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].text, "player red has mass 12.5");
    EXPECT_EQ(last[1].text, "lost 3 frames");
    EXPECT_TRUE(logger.GetLast(0).empty());
}

TEST(LoggerTest, GetLastWithoutBufferSinkThrows) {
    TempDir dir;
    ScopedWorkingDirectory cwd(dir.Path());
    Logger logger(Logger::FILE_SINK);
    try {
        logger.GetLast(1);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no buffer sink?");
    }
}

TEST(LoggerTest, LogFileIsTruncatedAndStartsWithStartLogging) {
    TempDir dir;
    ScopedWorkingDirectory cwd(dir.Path());
    // The old content must exist before the Logger is built. Appending instead of truncating would
    // give three lines below, not two.
    dir.WriteFile("log.txt", "an earlier run\n");
    {
        Logger logger(Logger::GUI_SINK | Logger::FILE_SINK);
        logger.GetLogger()->info("value {}", 42);
        logger.GetLogger()->debug("not written");
        logger.GetLogger()->flush();
    }
    const auto lines = Lines(ReadFile(dir.Path() / "log.txt"));
    ASSERT_EQ(lines.size(), 2u);
    // The default layout: "[date time.ms] [vessa] [info] text".
    EXPECT_THAT(lines[0],
                testing::MatchesRegex(R"(\[[0-9-]+ [0-9:.]+\] \[vessa\] \[info\] start logging!)"));
    // Only the end is compared because the line begins with a changing timestamp.
    EXPECT_THAT(lines[1], testing::EndsWith("[vessa] [info] value 42"));
}

TEST(LoggerTest, NewLoggerBecomesTheDefaultLogger) {
    TempDir dir;
    ScopedWorkingDirectory cwd(dir.Path());
    Logger logger(Logger::GUI_SINK);
    EXPECT_EQ(logger.GetLogger()->name(), "vessa");
    EXPECT_EQ(spdlog::default_logger(), logger.GetLogger());
    spdlog::info("through the default {}", "logger");
    EXPECT_EQ(logger.GetLast(1).at(0).text, "through the default logger");
}

TEST(LoggerTest, InstanceIsSharedAndKeepsABufferAndAFile) {
    // The instance is made at the process's first use, wherever that happened
    // before this test: a fresh process shows what the first use does.
    velorin::test::ExpectInFreshProcess([]() -> std::string {
        // The lambda reports by string: each early return describes a failed check, and the empty
        // string at the end means success.
        TempDir dir;
        ScopedWorkingDirectory cwd(dir.Path());
        dir.WriteFile("log.txt", "an earlier run\n");
        Logger& instance = Logger::GetInstance();
        if (&instance != &Logger::GetInstance()) return "a second instance";
        instance.GetLogger()->info("instance line");
        instance.GetLogger()->flush();
        const auto buffered = instance.GetLast(2);
        if (buffered.size() != 2 || buffered[0].text != "start logging!" ||
            buffered[1].text != "instance line") {
            return "the buffer does not hold the two lines";
        }
        const auto lines = Lines(ReadFile(dir.Path() / "log.txt"));
        if (lines.size() != 2 || !lines[0].ends_with("[vessa] [info] start logging!") ||
            !lines[1].ends_with("[vessa] [info] instance line")) {
            return "./log.txt was not truncated and written: " + ReadFile(dir.Path() / "log.txt");
        }
        return "";
    });
}

}  // namespace
}  // namespace vessa
