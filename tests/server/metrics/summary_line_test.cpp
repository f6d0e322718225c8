// The summary line the log gets once a minute.
#include <string>

#include <gtest/gtest.h>

#include "server/metrics/summary_line.h"

namespace velorin::server {
namespace {

// The two readings stand for the counters a minute apart: the line prints open things from the
// newer one and counted things as newer minus older. Joins go from 5 to 8, so it says 3.
TEST(SummaryLineTest, SaysWhatIsOpenAndWhatTheMinuteBrought) {
    TickDurations ticks(1.0 / 30);
    CountsReading before;
    before.joins = 5;
    before.refused_reports[static_cast<std::size_t>(ReportRefusal::kSpeed)] = 4;
    before.ticks = ticks.Read();
    // Three ticks of 2 ms and one of 50 ms make 56 ms over 4 ticks, the 14.00 ms average. Only the
    // 50 ms one is over the 33.3 ms that a thirtieth of a second allows.
    for (int i = 0; i < 3; ++i) {
        ticks.Observe(std::chrono::milliseconds(2));
    }
    ticks.Observe(std::chrono::milliseconds(50));
    CountsReading now = before;
    now.characters = {1, 2};
    now.connections = 4;
    now.streams = {1, 2};
    now.joins = 8;
    now.deaths = 1;
    now.accepted_reports = 900;
    // Speed refusals go from 4 to 5 and not_owner ones from 0 to 2, so the line says 3 refused,
    // split 1 and 2.
    now.refused_reports[static_cast<std::size_t>(ReportRefusal::kSpeed)] = 5;
    now.refused_reports[static_cast<std::size_t>(ReportRefusal::kNotOwner)] = 2;
    now.cut_off[static_cast<std::size_t>(CutOffCause::kIdle)] = 1;
    now.messages_sent = {10, 20};
    now.bytes_sent = {3000, 9000};
    now.ticks = ticks.Read();
    now.log_held_back = 6;
    EXPECT_EQ(SummaryLine(now, before),
              "now: characters 3 (service 1, play 2), connections 4, streams 3 (service 1, play "
              "2); last minute: joins 3, deaths 1, victories 0, leaves 0, reports taken 900, "
              "refused 3 (speed 1, not_owner 2), cut off 1 (idle 1), sent 30 messages of 12 kB, "
              "ticks 4 of 14.00 ms on average with 1 late (over 33.3 ms), log lines held back 6, "
              "dropped 0");
    // A reading against itself is a minute without ticks: the average must come out as 0.00, not
    // as a division by zero, and causes with a zero count are left out.
    EXPECT_EQ(SummaryLine(before, before),
              "now: characters 0 (service 0, play 0), connections 0, streams 0 (service 0, play "
              "0); last minute: joins 0, deaths 0, victories 0, leaves 0, reports taken 0, "
              "refused 0, cut off 0, sent 0 messages of 0 kB, ticks 0 of 0.00 ms on average with "
              "0 late (over 33.3 ms), log lines held back 0, dropped 0");
}

}  // namespace
}  // namespace velorin::server
