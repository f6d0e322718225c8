#include "client/audio/music_switcher.h"

#include <chrono>
#include <utility>

namespace velorin {

namespace {

// How often a waiting start looks whether the old music has gone. SDL_mixer's
// own waiting loop looks every 100 ms.
constexpr auto kPoll = std::chrono::milliseconds(10);

// SDL_mixer's own condition for holding a fade-in back.
bool OldMusicFadingOut() {
    return Mix_FadingMusic() == MIX_FADING_OUT;
}

}  // namespace

MusicSwitcher::MusicSwitcher(LateFailure on_late_failure, FadeIn fade_in)
    : on_late_failure_(std::move(on_late_failure)), fade_in_(std::move(fade_in)) {}

MusicSwitcher::~MusicSwitcher() {
    Stop();
}

std::optional<std::string> MusicSwitcher::Switch(Mix_Music* next, int ms, int key) {
    std::lock_guard lock(mutex_);
    waiting_.reset();
    Mix_FadeOutMusic(ms);
    if (next == nullptr) return std::nullopt;
    if (!OldMusicFadingOut()) {
        if (fade_in_(next, -1, ms) != 0) return std::string(Mix_GetError());
        return std::nullopt;
    }
    waiting_ = Start{next, ms, key};
    if (!thread_.joinable() && !stopping_) thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
    return std::nullopt;
}

void MusicSwitcher::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.reset();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void MusicSwitcher::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!waiting_) {
            wake_.wait(lock);
        } else if (OldMusicFadingOut()) {
            wake_.wait_for(lock, kPoll);
        } else {
            // Nothing else can start a music meanwhile (that takes the lock), so
            // this fade-in does not wait.
            const Start start = *std::exchange(waiting_, std::nullopt);
            if (fade_in_(start.music, -1, start.ms) != 0) {
                on_late_failure_(start.key, Mix_GetError());
            }
        }
    }
}

}  // namespace velorin
