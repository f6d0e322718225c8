// The release times of one direction: late by the delay and the jitter, yet
// never out of order.
#include "tools/lag_proxy/release_schedule.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

namespace velorin::tools {
namespace {

using std::chrono::milliseconds;
using Clock = ReleaseSchedule::Clock;

// Release times of chunks arriving 1 ms apart.
std::vector<Clock::time_point> Releases(ReleaseSchedule schedule, Clock::time_point start,
                                        int count) {
    std::vector<Clock::time_point> releases;
    for (int i = 0; i < count; ++i) {
        releases.push_back(schedule.Next(start + milliseconds(i)));
    }
    return releases;
}

TEST(ReleaseScheduleTest, JitteredTimesStayWithinTheirRangeAndInOrder) {
    const Clock::time_point start = Clock::now();
    constexpr int kChunks = 1000;
    const auto releases = Releases(ReleaseSchedule({5, 20}, 35), start, kChunks);
    milliseconds least_wait = milliseconds::max();
    for (int i = 0; i < kChunks; ++i) {
        const auto arrival = start + milliseconds(i);
        const auto wait = std::chrono::duration_cast<milliseconds>(releases[i] - arrival);
        ASSERT_GE(releases[i], arrival) << "chunk " << i;
        if (i > 0) {
            ASSERT_GE(releases[i], releases[i - 1]) << "chunk " << i;
            // Later than its own draw only by waiting for the chunk before it.
            ASSERT_TRUE(wait <= milliseconds(25) || releases[i] == releases[i - 1])
                << "chunk " << i;
        }
        least_wait = std::min(least_wait, wait);
    }
    // A jitter of four times the delay draws waits below 0, which go at once.
    EXPECT_EQ(least_wait, milliseconds(0));
}

TEST(ReleaseScheduleTest, SameSeedSameTimesAndAnotherSeedOthers) {
    const Clock::time_point start = Clock::now();
    const DirectionLag lag{40, 10};
    EXPECT_EQ(Releases(ReleaseSchedule(lag, 7), start, 50),
              Releases(ReleaseSchedule(lag, 7), start, 50));
    EXPECT_NE(Releases(ReleaseSchedule(lag, 7), start, 50),
              Releases(ReleaseSchedule(lag, 8), start, 50));
}

TEST(ReleaseScheduleTest, WithoutJitterEveryChunkWaitsTheDelay) {
    const Clock::time_point start = Clock::now();
    const auto releases = Releases(ReleaseSchedule({40, 0}, 1), start, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(releases[i], start + milliseconds(i) + milliseconds(40)) << "chunk " << i;
    }
}

}  // namespace
}  // namespace velorin::tools
