/*
 * A worker thread sleeps until one of two flags, both guarded by the mutex, is set.
 */
#include "client/network/report_pump.h"

#include <utility>

namespace velorin {

ReportPump::ReportPump(std::function<void()> report)
    : report_(std::move(report)), thread_([this] { Run(); }) {}

ReportPump::~ReportPump() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ReportPump::Want() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wanted_ = true;
    }
    changed_.notify_all();
}

void ReportPump::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return wanted_ || stopping_; });
        if (stopping_) {
            return;
        }
        // Cleared before the call, so three wants during it set the flag again and bring one more
        // call.
        wanted_ = false;
        // Want can then return without waiting for the report.
        lock.unlock();
        report_();
        lock.lock();
    }
}

}  // namespace velorin
