#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velorin {

// Makes a call on a thread of its own whenever it is wanted, one at a time:
// wanting it again while a call is under way makes one more call after it, not
// one for each want. The update stream of VelorinService is read on while a
// report waits for its answer, so that at a long round trip the snapshots
// taken are the newest, not a backlog seconds old.
class ReportPump {
  public:
    explicit ReportPump(std::function<void()> report);
    // Waits for the call under way, if any; a wanted one not begun is dropped.
    ~ReportPump();
    ReportPump(const ReportPump&) = delete;
    ReportPump& operator=(const ReportPump&) = delete;

    void Want();

  private:
    void Run();

    std::function<void()> report_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool wanted_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace velorin
