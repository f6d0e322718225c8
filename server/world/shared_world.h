#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <spdlog/logger.h>

#include "server/world/game_world.h"

namespace velorin::server {

// The world and the one lock every thread takes to use it. What the world has
// to say is logged after the lock is released, so that a slow log never holds
// up the game.
class SharedWorld {
  public:
    template <typename... Args>
    explicit SharedWorld(std::shared_ptr<spdlog::logger> logger, Args&&... args)
        : logger_(std::move(logger)), world_(std::forward<Args>(args)...) {}
    SharedWorld(const SharedWorld&) = delete;
    SharedWorld& operator=(const SharedWorld&) = delete;

    // Runs work(GameWorld&) under the lock and returns what it returns.
    template <typename Work>
    decltype(auto) With(Work&& work) {
        std::vector<WorldLogLine> lines;
        struct LogAfterUnlock {
            SharedWorld& shared;
            std::vector<WorldLogLine>& lines;
            ~LogAfterUnlock() {
                for (const auto& line : lines) {
                    shared.logger_->log(line.level, line.text);
                }
            }
        } log_after{*this, lines};
        std::lock_guard<std::mutex> lock(mutex_);
        struct TakeBeforeUnlock {
            GameWorld& world;
            std::vector<WorldLogLine>& lines;
            ~TakeBeforeUnlock() { lines = world.TakeLog(); }
        } take{world_, lines};
        return std::forward<Work>(work)(world_);
    }

    // The world's counts, which need no lock.
    const WorldCounts& Counts() const { return world_.Counts(); }

  private:
    std::shared_ptr<spdlog::logger> logger_;
    std::mutex mutex_;
    GameWorld world_;
};

}  // namespace velorin::server
