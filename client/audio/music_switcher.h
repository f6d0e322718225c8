#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <SDL_mixer.h>

namespace velorin {

// Switches SDL_mixer's single music stream from the running music to another:
// the old one fades out, then the new one fades in. SDL_mixer's own fade-in
// waits inside the call until a running fade-out has ended, which would hold the
// caller's frame for the whole fade; a switch that has to wait is handed to a
// thread of the switcher's own instead, which starts the new music as soon as
// the old one has gone. What is heard stays the same. Every music call of the
// process must go through one switcher.
class MusicSwitcher {
  public:
    // Called on the switcher's thread, with its lock held, when a start that had
    // to wait fails; gets the key given to Switch and SDL's error text. It must not
    // call back into the switcher.
    using LateFailure = std::function<void(int key, const std::string& error)>;
    // Starts a music as Mix_FadeInMusic does: 0 on success, else -1 with SDL's
    // error set. Tests replace it to make a start fail.
    using FadeIn = std::function<int(Mix_Music* music, int loops, int ms)>;

    explicit MusicSwitcher(LateFailure on_late_failure, FadeIn fade_in = &Mix_FadeInMusic);
    ~MusicSwitcher();
    MusicSwitcher(const MusicSwitcher&) = delete;
    MusicSwitcher& operator=(const MusicSwitcher&) = delete;

    // Fades the running music out over ms (halts it when ms <= 0), then fades next
    // in over ms, looping forever; a null next only fades out. A start that was
    // waiting and not yet made is dropped. Returns SDL's error when next could not
    // be started at once; a start that must wait for the fade-out returns nothing
    // and reports a failure to the LateFailure handler with key.
    std::optional<std::string> Switch(Mix_Music* next, int ms, int key = 0);

    // Drops a waiting start and ends the thread; nothing is started afterwards.
    void Stop();

  private:
    struct Start {
        Mix_Music* music;
        int ms;
        int key;
    };

    void Run();

    LateFailure on_late_failure_;
    FadeIn fade_in_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Start> waiting_;
    bool stopping_ = false;
    std::thread thread_;  // started by the first switch that has to wait
};

}  // namespace velorin
