#pragma once

#include <mutex>
#include <utility>

#include "server/game_world.h"

namespace velorin::server {

// The world and the one lock every thread takes to use it.
class SharedWorld {
  public:
    template <typename... Args>
    explicit SharedWorld(Args&&... args) : world_(std::forward<Args>(args)...) {}
    SharedWorld(const SharedWorld&) = delete;
    SharedWorld& operator=(const SharedWorld&) = delete;

    // Runs work(GameWorld&) under the lock and returns what it returns.
    template <typename Work>
    decltype(auto) With(Work&& work) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::forward<Work>(work)(world_);
    }

  private:
    std::mutex mutex_;
    GameWorld world_;
};

}  // namespace velorin::server
