#include "tests/support/fresh_process.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace velorin::test {

namespace {

constexpr char kPassed[] = "fresh process check passed";

}  // namespace

void ExpectInFreshProcess(const std::function<std::string()>& check) {
    // "threadsafe" death tests re-execute the program instead of forking it.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string problem = check();
            std::fputs(problem.empty() ? kPassed : problem.c_str(), stderr);
            std::fflush(stderr);
            // No static destructors: the check's outcome is all that counts.
            std::_Exit(problem.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), kPassed);
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace velorin::test
