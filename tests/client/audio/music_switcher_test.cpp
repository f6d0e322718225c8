#include "client/audio/music_switcher.h"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "tests/client/audio/audio_test_support.h"
#include "tests/client/test_log.h"
#include "tests/support/temp_dir.h"

namespace velorin {
namespace {

using test::PlayingLength;
using test::WaitUntil;

constexpr double kFirstSeconds = 1.0;
constexpr double kSecondSeconds = 1.5;

// An open mixer on SDL's dummy driver with two short musics of different lengths.
class MusicSwitcherTest : public ::testing::Test {
  protected:
    MusicSwitcherTest() {
        test::WriteToneWav(dir_.Path() / "first.wav", kFirstSeconds, 440);
        test::WriteToneWav(dir_.Path() / "second.wav", kSecondSeconds, 330);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
            Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 512) != 0) {
            throw std::runtime_error(std::string("no mixer: ") + SDL_GetError());
        }
        first_ = Mix_LoadMUS((dir_.Path() / "first.wav").c_str());
        second_ = Mix_LoadMUS((dir_.Path() / "second.wav").c_str());
    }
    ~MusicSwitcherTest() override {
        Mix_HaltMusic();
        Mix_FreeMusic(first_);
        Mix_FreeMusic(second_);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Starts the first music for real and refuses the second one.
    MusicSwitcher::FadeIn RefusingTheSecond() {
        return [this](Mix_Music* music, int loops, int ms) {
            if (music == first_) return Mix_FadeInMusic(music, loops, ms);
            SDL_SetError("refused by the test");
            return -1;
        };
    }

    test::TempDir dir_{"velorin-switcher"};
    Mix_Music* first_ = nullptr;
    Mix_Music* second_ = nullptr;
};

TEST_F(MusicSwitcherTest, AStartThatFailsAtOnceIsReturned) {
    int late_failures = 0;
    MusicSwitcher switcher([&](int, const std::string&) { ++late_failures; }, RefusingTheSecond());
    EXPECT_EQ(switcher.Switch(second_, 200, 2), std::optional<std::string>("refused by the test"));
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(late_failures, 0);
}

// A start that waited for the fade-out fails after Switch has returned: the
// handler gets the start's key and SDL's error text, on the switcher's thread.
TEST_F(MusicSwitcherTest, AStartThatFailsAfterWaitingGoesToTheHandler) {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> failures;
    MusicSwitcher switcher(
        [&](int key, const std::string& error) {
            std::lock_guard lock(mutex);
            failures.emplace_back(key, error);
        },
        RefusingTheSecond());
    ASSERT_EQ(switcher.Switch(first_, 200, 1), std::nullopt);
    ASSERT_TRUE(WaitUntil([] { return Mix_FadingMusic() == MIX_NO_FADING; }));

    EXPECT_EQ(switcher.Switch(second_, 200, 2), std::nullopt);
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return !failures.empty();
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(failures, (std::vector<std::pair<int, std::string>>{{2, "refused by the test"}}));
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(MusicSwitcherTest, StopDropsTheWaitingStart) {
    std::mutex mutex;
    std::vector<Mix_Music*> started;
    MusicSwitcher switcher([](int, const std::string&) {},
                           [&](Mix_Music* music, int loops, int ms) {
                               {
                                   std::lock_guard lock(mutex);
                                   started.push_back(music);
                               }
                               return Mix_FadeInMusic(music, loops, ms);
                           });
    ASSERT_EQ(switcher.Switch(first_, 200, 1), std::nullopt);
    ASSERT_TRUE(WaitUntil([] { return Mix_FadingMusic() == MIX_NO_FADING; }));
    // A fade-out far longer than the test: the second start is still waiting
    // when Stop comes.
    ASSERT_EQ(switcher.Switch(second_, 60'000, 2), std::nullopt);
    ASSERT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);
    switcher.Stop();
    // Stop has ended the switcher's thread, the only one that makes a waiting
    // start, so no start can come after this.
    std::lock_guard lock(mutex);
    EXPECT_EQ(started, std::vector<Mix_Music*>{first_});
}

}  // namespace
}  // namespace velorin
