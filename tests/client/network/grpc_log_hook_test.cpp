/*
 * Checks how gRPC's log lines reach the engine's logger, first by handing the hook function one
 * severity at a time, then by installing it and logging through gpr_log. The logger is shared by
 * the whole process, so the fixture opens its level and puts the old one back afterwards.
 */
#include "client/network/grpc_log_hook.h"

#include <grpc/grpc.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "engine/logger.h"
#include "tests/client/test_log.h"

namespace velorin {
namespace {

// Lets debug lines through the engine logger for the test's duration.
class GrpcLogHookTest : public testing::Test {
  protected:
    GrpcLogHookTest() : logger_(vessa::Logger::GetInstance().GetLogger()) {
        // Has to be read before the next line overwrites it.
        level_ = logger_->level();
        logger_->set_level(spdlog::level::trace);
    }
    ~GrpcLogHookTest() override { logger_->set_level(level_); }

    std::shared_ptr<spdlog::logger> logger_;
    spdlog::level::level_enum level_;
};

TEST_F(GrpcLogHookTest, MapsSeveritiesAndDropsUnknownOnes) {
    struct Case {
        gpr_log_severity severity;
        int level;  // spdlog level, -1 when dropped
    };
    // The cast 3 lies past GPR_LOG_SEVERITY_ERROR, the highest severity gRPC defines.
    for (const Case c : {Case{GPR_LOG_SEVERITY_DEBUG, spdlog::level::debug},
                         Case{GPR_LOG_SEVERITY_INFO, spdlog::level::info},
                         Case{GPR_LOG_SEVERITY_ERROR, spdlog::level::err},
                         Case{static_cast<gpr_log_severity>(3), -1}}) {
        // A new mark for each case, so that the lines of earlier cases are not counted.
        test::LogMark log;
        gpr_log_func_args args{"file.cc", 12, c.severity, "socket closed"};
        GrpcLogFunction(&args);
        const auto lines = log.Lines();
        if (c.level < 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.severity;
        EXPECT_EQ(lines[0].text, "GRPC: socket closed");
        EXPECT_EQ(lines[0].level, c.level);
    }
}

TEST_F(GrpcLogHookTest, InstalledHookForwardsOnlyErrors) {
    InstallGrpcLogHook();
    test::LogMark log;
    // The fixture's logger would let info and debug lines through, so it is not the logger's level
    // that keeps these two out.
    gpr_log(GPR_INFO, "quiet %d", 1);
    gpr_log(GPR_DEBUG, "quieter %d", 2);
    gpr_log(GPR_ERROR, "loud %d", 3);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "GRPC: loud 3");
    EXPECT_EQ(lines[0].level, spdlog::level::err);
    // Switches all of gRPC's tracers off, so that none stays on for later tests in the process.
    grpc_tracer_set_enabled("all", 0);
}

}  // namespace
}  // namespace velorin
