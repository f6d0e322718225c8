// The game's own music and sound effects, as the build generates them and the
// shipped description lists them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "client/audio/audio.h"
#include "engine/file.h"
#include "proto/client_audio.pb.h"
#include "tests/client/audio/audio_test_support.h"
#include "tests/support/temp_dir.h"

namespace velorin {
namespace {

proto::ClientAudio ShippedDescription() {
    return vessa::file::LoadProtoFromJsonFile<proto::ClientAudio>(
        vessa::file::FindFile("asset/json/client_audio.json"));
}

// One channel of a decoded file, as the open mixer converted it.
struct Decoded {
    std::vector<std::vector<std::int16_t>> channels;
    int frequency = 0;

    double Seconds() const {
        return static_cast<double>(channels.front().size()) / static_cast<double>(frequency);
    }
};

// Decodes a whole file through SDL_mixer (which the open mixer converts to its
// own format, here signed 16-bit).
Decoded Decode(const std::string& asset) {
    int frequency = 0, channel_count = 0;
    Uint16 format = 0;
    EXPECT_NE(Mix_QuerySpec(&frequency, &format, &channel_count), 0);
    EXPECT_EQ(format, AUDIO_S16SYS);
    std::unique_ptr<Mix_Chunk, void (*)(Mix_Chunk*)> chunk(
        Mix_LoadWAV(vessa::file::FindFile(asset).string().c_str()), Mix_FreeChunk);
    if (!chunk) {
        ADD_FAILURE() << asset << ": " << Mix_GetError();
        return {};
    }
    Decoded decoded{std::vector<std::vector<std::int16_t>>(channel_count), frequency};
    const auto* samples = reinterpret_cast<const std::int16_t*>(chunk->abuf);
    const std::size_t count = chunk->alen / sizeof(std::int16_t);
    for (std::size_t i = 0; i < count; ++i) {
        decoded.channels[i % channel_count].push_back(samples[i]);
    }
    return decoded;
}

// How often the signal crosses zero per second: a rough measure of its pitch and brightness.
double CrossingsPerSecond(const std::vector<std::int16_t>& samples, std::size_t from,
                          std::size_t to, int frequency) {
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    }
    return crossings * static_cast<double>(frequency) / static_cast<double>(to - from);
}

TEST(GameAudioTest, TheDescriptionGivesEveryStateAMusicAndEveryEventASound) {
    const auto description = ShippedDescription();
    EXPECT_GT(description.fade_music(), 0.0);
    std::set<int> musics, sounds;
    for (const auto& queue : description.music_queues()) {
        EXPECT_TRUE(musics.insert(queue.audio_music_enum()).second) << queue.audio_file();
        EXPECT_FALSE(queue.title().empty()) << queue.audio_file();
        EXPECT_FALSE(queue.author().empty()) << queue.audio_file();
    }
    for (const auto& queue : description.sound_queues()) {
        EXPECT_TRUE(sounds.insert(queue.audio_sound_enum()).second) << queue.audio_file();
        EXPECT_FALSE(queue.title().empty()) << queue.audio_file();
        EXPECT_FALSE(queue.author().empty()) << queue.audio_file();
    }
    EXPECT_EQ(musics, (std::set<int>{proto::AUDIO_MUSIC_TITLE, proto::AUDIO_MUSIC_MENU,
                                     proto::AUDIO_MUSIC_PLAY, proto::AUDIO_MUSIC_DEATH,
                                     proto::AUDIO_MUSIC_WIN}));
    EXPECT_EQ(sounds, (std::set<int>{proto::AUDIO_SOUND_JUMP, proto::AUDIO_SOUND_GOOD,
                                     proto::AUDIO_SOUND_BAD}));
}

// Building the player loads every listed file through SDL_mixer, which reads
// the generated Ogg Vorbis files.
TEST(GameAudioTest, ThePlayerLoadsEveryGeneratedFileAndPlaysEachMusic) {
    const auto description = ShippedDescription();
    Audio audio(description);
    for (const auto& queue : description.music_queues()) {
        audio.PlayMusic(queue.audio_music_enum());
        EXPECT_EQ(audio.GetCurrentMusicTitle(), queue.title());
        EXPECT_EQ(audio.GetCurrentMusicAuthor(), queue.author());
    }
    for (const auto& queue : description.sound_queues()) {
        audio.PlaySound(queue.audio_sound_enum());
    }
    EXPECT_GE(Mix_Playing(-1), 1);
}

// The musics loop forever: they must be long enough not to tire, sound at a
// fair level, and join end to start as smoothly as anywhere inside.
TEST(GameAudioTest, MusicsAreAudibleLoopsWithoutAClickAtTheSeam) {
    const auto description = ShippedDescription();
    Audio audio(description);
    for (const auto& queue : description.music_queues()) {
        SCOPED_TRACE(queue.audio_file());
        const auto decoded = Decode(queue.audio_file());
        ASSERT_FALSE(decoded.channels.empty());
        if (queue.audio_music_enum() == proto::AUDIO_MUSIC_TITLE ||
            queue.audio_music_enum() == proto::AUDIO_MUSIC_PLAY) {
            EXPECT_GE(decoded.Seconds(), 20.0);
        } else {
            EXPECT_GE(decoded.Seconds(), 10.0);
        }
        for (const auto& samples : decoded.channels) {
            EXPECT_GT(test::Rms(samples), 0.05);
            // The step from the last sample to the first, against the steps
            // between neighbours around it: a click would stand out of a smooth
            // stretch (under a drum hit it could not be heard anyway).
            const std::size_t around = static_cast<std::size_t>(decoded.frequency / 200);
            int largest = 0;
            for (std::size_t i = 1; i < around; ++i) {
                largest = std::max(
                    {largest, std::abs(samples[i] - samples[i - 1]),
                     std::abs(samples[samples.size() - i] - samples[samples.size() - i - 1])});
            }
            EXPECT_LE(std::abs(samples.front() - samples.back()), largest);
        }
    }
}

TEST(GameAudioTest, EffectsAreShortDistinctAndAudible) {
    const auto description = ShippedDescription();
    Audio audio(description);
    std::map<int, Decoded> effects;
    for (const auto& queue : description.sound_queues()) {
        SCOPED_TRACE(queue.audio_file());
        auto decoded = Decode(queue.audio_file());
        ASSERT_FALSE(decoded.channels.empty());
        EXPECT_LT(decoded.Seconds(), 0.5);
        EXPECT_GT(test::Rms(decoded.channels.front()), 0.1);
        effects[queue.audio_sound_enum()] = std::move(decoded);
    }
    // The jump rises: its second half runs clearly higher than its first.
    const auto& jump = effects.at(proto::AUDIO_SOUND_JUMP);
    const auto& jump_samples = jump.channels.front();
    const std::size_t half = jump_samples.size() / 2;
    EXPECT_GT(CrossingsPerSecond(jump_samples, half, jump_samples.size(), jump.frequency),
              1.3 * CrossingsPerSecond(jump_samples, 0, half, jump.frequency));
    // "Good" is bright, "bad" is dull.
    const auto brightness = [&](proto::AudioSoundEnum sound) {
        const auto& effect = effects.at(sound);
        const auto& samples = effect.channels.front();
        return CrossingsPerSecond(samples, 0, samples.size(), effect.frequency);
    };
    EXPECT_GT(brightness(proto::AUDIO_SOUND_GOOD), 1000.0);
    EXPECT_LT(brightness(proto::AUDIO_SOUND_BAD), 400.0);
}

// What the player of a music sends to the sound card, caught by SDL's disk
// audio driver, which writes the mixed output to a file.
TEST(GameAudioTest, APlayedMusicReachesTheAudioDeviceAsSound) {
    const test::TempDir dir("velorin-disk-audio");
    const auto output = dir.Path() / "mixed.raw";
    auto description = ShippedDescription();
    description.set_fade_music(0.05);
    {
        test::ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "disk");
        test::ScopedEnvironmentVariable file("SDL_DISKAUDIOFILE", output.string());
        Audio audio(description);
        audio.PlayMusic(proto::AUDIO_MUSIC_PLAY);
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    }
    std::ifstream in(output, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
    // Stereo at the description's rate: at least half a second came out.
    ASSERT_GE(samples.size(), static_cast<std::size_t>(description.sample_rate()));
    EXPECT_GT(test::Rms(samples), 0.05);
}

}  // namespace
}  // namespace velorin
