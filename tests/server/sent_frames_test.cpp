// Which tick a play stream's client had seen, by the frame it says it applied,
// and the stream's round trip measured by those claims.
#include "server/sent_frames.h"

#include <chrono>

#include <gtest/gtest.h>

namespace velorin::server {
namespace {

using std::chrono::milliseconds;

TEST(SentFramesTest, ClaimsNameTheTicksTheirFramesCarried) {
    SentFrames sent;
    const auto start = SentFrames::Clock::time_point{};
    // Ticks 5 and 6 were skipped for a slow reader.
    sent.Sent(1, 3, start);
    sent.Sent(2, 4, start + milliseconds(33));
    sent.Sent(3, 7, start + milliseconds(66));
    EXPECT_EQ(sent.Claimed(0, start + milliseconds(70)), 0u);
    EXPECT_EQ(sent.Claimed(2, start + milliseconds(333)), 4u);
    EXPECT_EQ(sent.Claimed(3, start + milliseconds(366)), 7u);
    // A frame not sent yet is taken for the newest.
    EXPECT_EQ(sent.Claimed(9, start + milliseconds(400)), 7u);
    EXPECT_NEAR(sent.RoundTrip(), 0.3, 1e-9);
}

TEST(SentFramesTest, ForgetsOldFramesAndSmoothsTheRoundTrip) {
    SentFrames sent;
    const auto start = SentFrames::Clock::time_point{};
    for (std::uint32_t frame = 1; frame <= SentFrames::kKept + 10; ++frame) {
        sent.Sent(frame, frame + 100, start + milliseconds(frame * 10));
    }
    EXPECT_EQ(sent.Claimed(5, start + milliseconds(5000)), 0u);
    const std::uint32_t last = SentFrames::kKept + 10;
    EXPECT_EQ(sent.Claimed(last - 1, start + milliseconds((last - 1) * 10 + 100)), last + 99);
    EXPECT_NEAR(sent.RoundTrip(), 0.1, 1e-9);
    // A later sample of 0.9 s moves it an eighth of the way.
    EXPECT_EQ(sent.Claimed(last, start + milliseconds(last * 10 + 900)), last + 100);
    EXPECT_NEAR(sent.RoundTrip(), 0.2, 1e-9);
    // Claiming a frame again measures nothing.
    sent.Claimed(last, start + milliseconds(last * 10 + 5000));
    EXPECT_NEAR(sent.RoundTrip(), 0.2, 1e-9);
}

}  // namespace
}  // namespace velorin::server
