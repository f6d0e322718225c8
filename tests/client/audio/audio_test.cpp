/*
 * Runs the real player on short generated tones and judges it from outside, through SDL_mixer's
 * process-wide state: whether the mixer is open, which music plays and how it is fading. A music
 * is recognised by its duration, and titles, log lines and sound counts show what the player
 * itself believes. Construction tests apply one change to a working description and compare the
 * whole exception text; the others switch musics and play sounds, then poll until the audio thread
 * has caught up. Since mixer and audio subsystem are shared by the process, a test has to leave
 * both closed for the next one.
 */
#include "client/audio/audio.h"

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "tests/client/audio/audio_test_support.h"
#include "tests/client/test_log.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_dir.h"

namespace velorin {
namespace {

using test::ErrorOf;
using test::LogMark;
using test::PlayingLength;
using test::WaitUntil;

// The test musics differ in length, which tells which one the mixer is playing.
constexpr double kTitleSeconds = 1.0;
// The tests compare these lengths with ==, so each must be a whole number of frames at 22050 Hz:
// 1.5 s is 33075 frames and reads back as 1.5.
constexpr double kMenuSeconds = 1.5;
constexpr double kPlaySeconds = 2.0;

constexpr int kErrorLevel = 4;  // spdlog's err
// spdlog's warn, one step below err
constexpr int kWarnLevel = 3;

// Appends without looking for an entry of the same enum, which the duplicate cases rely on. Title
// and author carry the enum's name ("AUDIO_MUSIC_MENU title"), so a test can tell which entry the
// player took them from. The description owns the returned entry.
proto::MusicQueue* AddMusic(proto::ClientAudio& description, const std::string& file,
                            proto::AudioMusicEnum music) {
    auto* queue = description.add_music_queues();
    queue->set_audio_file(file);
    queue->set_title(proto::AudioMusicEnum_Name(music) + " title");
    queue->set_author(proto::AudioMusicEnum_Name(music) + " author");
    queue->set_audio_music_enum(music);
    return queue;
}

void AddSound(proto::ClientAudio& description, const std::string& file,
              proto::AudioSoundEnum sound) {
    auto* queue = description.add_sound_queues();
    queue->set_audio_file(file);
    queue->set_title("a sound");
    queue->set_author("someone");
    queue->set_audio_sound_enum(sound);
}

// Mix_QuerySpec returns how many times the device has been opened and not yet closed, so false
// means that every open was matched by a close.
bool MixerOpen() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

// The short musics and sounds of these tests in a temporary directory, which is
// the working directory meanwhile, so that the assets are found there. The
// description has title, menu and play musics but no death or win music, and
// the jump and good sounds but no bad one.
class AudioTest : public ::testing::Test {
  protected:
    // Runs before any player exists, since construction already looks for the files under the
    // working directory.
    AudioTest() : cwd_(dir_.Path()) {
        test::WriteToneWav(dir_.Path() / "music/title.wav", kTitleSeconds, 440);
        test::WriteToneWav(dir_.Path() / "music/menu.wav", kMenuSeconds, 330);
        test::WriteToneWav(dir_.Path() / "music/play.wav", kPlaySeconds, 550);
        test::WriteToneWav(dir_.Path() / "sound/jump.wav", 0.2, 880);
        test::WriteToneWav(dir_.Path() / "sound/good.wav", 0.2, 1320);
        // Can be found but not decoded. The same file gives two messages: loaded as a music it is
        // no Ogg Vorbis stream, loaded as a sound it is an unrecognized format.
        dir_.WriteFile("broken.ogg", R"({"this is": "not audio at all, only some text"})");
    }

    // A description that loads as it stands. The construction cases address its entries by index,
    // so the order matters: musics 0 title, 1 menu, 2 play; sounds 0 jump, 1 good.
    static proto::ClientAudio Description(double fade_seconds) {
        proto::ClientAudio description;
        description.set_sample_rate(22050);
        description.set_audio_format_enum(proto::AUDIO_FORMAT_DEFAULT);
        description.set_channels(2);
        description.set_chunk_size(512);
        description.set_fade_music(fade_seconds);
        AddMusic(description, "music/title.wav", proto::AUDIO_MUSIC_TITLE);
        AddMusic(description, "music/menu.wav", proto::AUDIO_MUSIC_MENU);
        AddMusic(description, "music/play.wav", proto::AUDIO_MUSIC_PLAY);
        AddSound(description, "sound/jump.wav", proto::AUDIO_SOUND_JUMP);
        AddSound(description, "sound/good.wav", proto::AUDIO_SOUND_GOOD);
        return description;
    }

    // Plays a music and waits until its fade-in has ended.
    static void PlaySettled(Audio& audio, proto::AudioMusicEnum music) {
        audio.PlayMusic(music);
        // A failed ASSERT leaves only this helper: the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(WaitUntil([] { return Mix_FadingMusic() == MIX_NO_FADING; }));
    }

    // Must stay above cwd_, which is built from its path. Members are destroyed in reverse, so
    // cwd_ goes before the directory does.
    test::TempDir dir_{"velorin-audio"};
    test::ScopedWorkingDirectory cwd_;
};

using MusicStep = std::pair<double, Mix_Fading>;  // length of the playing music, fading

// Every step of the mixer's music stream that differs from the one before, until
// the music of that length plays without fading. Silence between two musics is
// left out.
std::vector<MusicStep> WatchMusicUntilSettledOn(double length) {
    std::vector<MusicStep> steps;
    // Bounds the watch: a player that never settles yields the steps seen so far, and the caller's
    // comparison fails instead of hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        // The audio thread may change the stream between the two questions; a
        // length that changed meanwhile is asked again.
        const double playing = PlayingLength();
        // Suppose 1.0 was read and the stream then moves on to the 1.5 s music: the fading read
        // here would belong to the new music, and the pair (1.0, fading in) would record a step
        // that never happened.
        const Mix_Fading fading = Mix_FadingMusic();
        if (PlayingLength() != playing) continue;
        // At about one look per millisecond, a 0.3 s fade gives hundreds of equal steps, of which
        // only the first is kept. The settled step is stored before the loop ends, so it closes
        // the result.
        const MusicStep step{playing, fading};
        if (playing != 0 && (steps.empty() || steps.back() != step)) steps.push_back(step);
        if (step == MusicStep{length, MIX_NO_FADING}) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return steps;
}

// One broken description. The name becomes part of the test's name, so it must be unique and made
// of letters and digits; the error is compared whole, including the part in parentheses that comes
// from SDL.
struct ConstructionCase {
    std::string name;
    std::function<void(proto::ClientAudio&)> change;
    std::string error;
    friend void PrintTo(const ConstructionCase& c, std::ostream* os) { *os << c.name; }
};

class AudioConstructionTest : public AudioTest,
                              public ::testing::WithParamInterface<ConstructionCase> {};

// Each failure stops construction with its message and leaves neither the mixer
// nor the audio subsystem open.
TEST_P(AudioConstructionTest, FailsWithItsMessageAndReleasesEverything) {
    // Loads without the change, so the error can only come from the change.
    auto description = Description(0.2);
    GetParam().change(description);
    // A constructor that throws gets no destructor call, so whatever was opened or loaded before
    // the failure has to be released during construction itself.
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { Audio audio(description); }), GetParam().error);
    EXPECT_FALSE(MixerOpen());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Audio, AudioConstructionTest,
    ::testing::Values(
        ConstructionCase{"FormatMissing",
                         [](proto::ClientAudio& d) { d.clear_audio_format_enum(); },
                         "Invalid audio format enum."},
        ConstructionCase{"FormatUnknown",
                         [](proto::ClientAudio& d) {
                             // The cast puts a bare number into the enum field; it must be refused
                             // with the same message as a missing format.
                             d.set_audio_format_enum(static_cast<proto::AudioFormatEnum>(5));
                         },
                         "Invalid audio format enum."},
        ConstructionCase{"MixerRefusesTheChannels",
                         [](proto::ClientAudio& d) { d.set_channels(9); },
                         "Failed to initialize SDL mixer (Unsupported number of audio channels.)."},
        ConstructionCase{"MusicFileNowhere",
                         [](proto::ClientAudio& d) {
                             // Index 1, so the title music has been loaded by the time this one
                             // fails and has to be released too.
                             d.mutable_music_queues(1)->set_audio_file("music/nowhere.ogg");
                         },
                         "Could not find any element: [music/nowhere.ogg]."},
        ConstructionCase{
            "MusicFileNotAudio",
            [](proto::ClientAudio& d) { d.mutable_music_queues(2)->set_audio_file("broken.ogg"); },
            "Failed to load music file (Not an Ogg Vorbis audio stream)."},
        ConstructionCase{"SoundFileNowhere",
                         [](proto::ClientAudio& d) {
                             // By now all three musics are loaded, and the failure comes from the
                             // first sound.
                             d.mutable_sound_queues(0)->set_audio_file("sound/nowhere.ogg");
                         },
                         "Could not find any element: [sound/nowhere.ogg]."},
        ConstructionCase{
            "SoundFileNotAudio",
            [](proto::ClientAudio& d) { d.mutable_sound_queues(1)->set_audio_file("broken.ogg"); },
            "Failed to load sound file (Unrecognized audio format)."},
        ConstructionCase{
            "DuplicateMusic",
            [](proto::ClientAudio& d) { AddMusic(d, "music/play.wav", proto::AUDIO_MUSIC_MENU); },
            "Duplicate audio music enum (AUDIO_MUSIC_MENU)."},
        ConstructionCase{
            "DuplicateSound",
            [](proto::ClientAudio& d) { AddSound(d, "sound/jump.wav", proto::AUDIO_SOUND_GOOD); },
            "Duplicate audio state enum (AUDIO_SOUND_GOOD)."},
        // Files are taken in order, each loaded before its key is checked, and
        // the musics before the sounds.
        ConstructionCase{
            "DuplicateMusicThatCannotLoad",
            [](proto::ClientAudio& d) { AddMusic(d, "broken.ogg", proto::AUDIO_MUSIC_TITLE); },
            "Failed to load music file (Not an Ogg Vorbis audio stream)."},
        ConstructionCase{"BrokenSoundAfterDuplicateMusic",
                         [](proto::ClientAudio& d) {
                             d.mutable_sound_queues(0)->set_audio_file("broken.ogg");
                             // Appended as the fourth music, yet still reported ahead of the
                             // broken first sound.
                             AddMusic(d, "music/menu.wav", proto::AUDIO_MUSIC_TITLE);
                         },
                         "Duplicate audio music enum (AUDIO_MUSIC_TITLE)."},
        ConstructionCase{"EarlierOfTwoBrokenMusics",
                         [](proto::ClientAudio& d) {
                             d.mutable_music_queues(0)->set_audio_file("music/first.ogg");
                             d.mutable_music_queues(1)->set_audio_file("music/second.ogg");
                         },
                         "Could not find any element: [music/first.ogg]."}),
    [](const auto& test_case) { return test_case.param.name; });

TEST_F(AudioTest, NoAudioDriverStopsConstruction) {
    // SDL reads the variable when the audio subsystem starts, so it must be set before the player
    // is built.
    test::ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "velorin_no_such_driver");
    EXPECT_EQ(ErrorOf<std::runtime_error>([] { Audio audio(Description(0.2)); }),
              "Failed to initialize SDL audio subsystem (Audio target 'velorin_no_such_driver' "
              "not available).");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// The mixer format is SDL's own number: 0x8010 is signed 16-bit little-endian, and 0x9010 adds the
// big-endian bit 0x1000. The 0x8010 expected for the system's order therefore holds on
// little-endian machines.
struct FormatCase {
    proto::AudioFormatEnum format;
    Uint16 mixer_format;
    friend void PrintTo(const FormatCase& c, std::ostream* os) {
        *os << proto::AudioFormatEnum_Name(c.format);
    }
};

class AudioFormatTest : public AudioTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(AudioFormatTest, OpensTheMixerWithTheListedFormat) {
    auto description = Description(0.2);
    description.set_audio_format_enum(GetParam().format);
    // Rate and channel count differ from the fixture's 22050 and 2, so the checks show that the
    // listed values reach the mixer.
    description.set_sample_rate(32000);
    description.set_channels(1);
    Audio audio(description);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
    EXPECT_EQ(format, GetParam().mixer_format);
    EXPECT_EQ(frequency, 32000);
    EXPECT_EQ(channels, 1);
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioFormatTest,
                         ::testing::Values(FormatCase{proto::AUDIO_FORMAT_DEFAULT, 0x8010},
                                           FormatCase{proto::AUDIO_FORMAT_S16_LSB, 0x8010},
                                           FormatCase{proto::AUDIO_FORMAT_S16_MSB, 0x9010},
                                           FormatCase{proto::AUDIO_FORMAT_S16_SYS, 0x8010}),
                         [](const auto& test_case) {
                             return testing::PrintToString(test_case.param);
                         });

TEST_F(AudioTest, DestructionClosesWhatItOpenedAndLeavesTheRest) {
    {
        Audio audio(Description(0.2));
        audio.PlayMusic(proto::AUDIO_MUSIC_TITLE);
        // A music and a sound are both running when the player goes, so destruction is tested on a
        // busy mixer.
        audio.PlaySound(proto::AUDIO_SOUND_JUMP);
        EXPECT_TRUE(MixerOpen());
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
    EXPECT_FALSE(MixerOpen());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    // An audio subsystem that was open before the player stays open after it.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    { Audio audio(Description(0.2)); }
    EXPECT_FALSE(MixerOpen());
    // SDL counts the users of a subsystem: one for the test, two while the player lives, one again
    // after it.
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    // Gives back the test's own use; otherwise later checks for a closed audio subsystem would
    // fail.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST_F(AudioTest, StartsWithoutMusicAndFadesTheFirstOneInLoopingForever) {
    Audio audio(Description(0.2));
    EXPECT_EQ(audio.GetCurrentMusicTitle(), "");
    EXPECT_EQ(audio.GetCurrentMusicAuthor(), "");
    EXPECT_EQ(Mix_PlayingMusic(), 0);

    audio.PlayMusic(proto::AUDIO_MUSIC_TITLE);
    EXPECT_EQ(PlayingLength(), kTitleSeconds);
    // Holds only while the 0.2 s fade-in runs, so nothing slow may come between PlayMusic and this
    // check.
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
    EXPECT_EQ(audio.GetCurrentMusicTitle(), "AUDIO_MUSIC_TITLE title");
    EXPECT_EQ(audio.GetCurrentMusicAuthor(), "AUDIO_MUSIC_TITLE author");

    // Still playing after more than its own length.
    std::this_thread::sleep_for(std::chrono::duration<double>(kTitleSeconds * 1.5));
    EXPECT_EQ(PlayingLength(), kTitleSeconds);
}

TEST_F(AudioTest, TheSameMusicAgainKeepsPlayingWithoutAFade) {
    Audio audio(Description(0.2));
    PlaySettled(audio, proto::AUDIO_MUSIC_MENU);
    // Taken after the first music has settled, so that it covers the repeated call alone.
    const LogMark mark;
    audio.PlayMusic(proto::AUDIO_MUSIC_MENU);
    // A restart would be fading in for 0.2 s at this point.
    EXPECT_EQ(Mix_FadingMusic(), MIX_NO_FADING);
    EXPECT_EQ(PlayingLength(), kMenuSeconds);
    EXPECT_EQ(audio.GetCurrentMusicTitle(), "AUDIO_MUSIC_MENU title");
    EXPECT_TRUE(mark.Lines().empty());
}

// The old music fades out completely before the new one fades in, and the call
// that asks for the change returns while the old one is still fading out.
TEST_F(AudioTest, ASwitchFadesOutThenInWithoutHoldingTheCaller) {
    Audio audio(Description(0.3));
    PlaySettled(audio, proto::AUDIO_MUSIC_TITLE);

    audio.PlayMusic(proto::AUDIO_MUSIC_MENU);
    EXPECT_EQ(PlayingLength(), kTitleSeconds);
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);
    // The title follows the request, not the sound: it already names the menu music while the
    // title music is still heard.
    EXPECT_EQ(audio.GetCurrentMusicTitle(), "AUDIO_MUSIC_MENU title");

    const std::vector<MusicStep> expected = {{kTitleSeconds, MIX_FADING_OUT},
                                             {kMenuSeconds, MIX_FADING_IN},
                                             {kMenuSeconds, MIX_NO_FADING}};
    EXPECT_EQ(WatchMusicUntilSettledOn(kMenuSeconds), expected);
}

TEST_F(AudioTest, ASecondSwitchDuringTheFadeOutReplacesTheWaitingMusic) {
    Audio audio(Description(0.3));
    PlaySettled(audio, proto::AUDIO_MUSIC_TITLE);

    audio.PlayMusic(proto::AUDIO_MUSIC_MENU);
    // Comes well within the 0.3 s fade-out begun by the call above, while the menu music is still
    // waiting.
    audio.PlayMusic(proto::AUDIO_MUSIC_PLAY);
    EXPECT_EQ(audio.GetCurrentMusicTitle(), "AUDIO_MUSIC_PLAY title");

    // The menu music never starts.
    const std::vector<MusicStep> expected = {{kTitleSeconds, MIX_FADING_OUT},
                                             {kPlaySeconds, MIX_FADING_IN},
                                             {kPlaySeconds, MIX_NO_FADING}};
    EXPECT_EQ(WatchMusicUntilSettledOn(kPlaySeconds), expected);
}

TEST_F(AudioTest, FadeZeroSwitchesAtOnce) {
    Audio audio(Description(0));
    audio.PlayMusic(proto::AUDIO_MUSIC_TITLE);
    EXPECT_EQ(PlayingLength(), kTitleSeconds);
    EXPECT_EQ(Mix_FadingMusic(), MIX_NO_FADING);
    audio.PlayMusic(proto::AUDIO_MUSIC_PLAY);
    // Read straight after the call, without waiting: with no fade there is no fade-out to sit
    // through.
    EXPECT_EQ(PlayingLength(), kPlaySeconds);
    EXPECT_EQ(Mix_FadingMusic(), MIX_NO_FADING);
    EXPECT_EQ(audio.GetCurrentMusicTitle(), "AUDIO_MUSIC_PLAY title");
}

TEST_F(AudioTest, AMissingMusicIsLoggedFadesTheOldOneOutAndLeavesNoTitle) {
    Audio audio(Description(0.2));
    PlaySettled(audio, proto::AUDIO_MUSIC_PLAY);

    const LogMark mark;
    audio.PlayMusic(proto::AUDIO_MUSIC_DEATH);
    const auto lines = mark.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Audio state enum not found (AUDIO_MUSIC_DEATH).");
    EXPECT_EQ(lines[0].level, kErrorLevel);
    EXPECT_EQ(audio.GetCurrentMusicTitle(), "");
    EXPECT_EQ(audio.GetCurrentMusicAuthor(), "");
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);
    EXPECT_TRUE(WaitUntil([] { return Mix_PlayingMusic() == 0; }));

    // Nothing plays now, so the same music as before starts again.
    audio.PlayMusic(proto::AUDIO_MUSIC_PLAY);
    // Would fail if the player still took the play music for the current one, as asking for the
    // current music again starts nothing.
    EXPECT_EQ(PlayingLength(), kPlaySeconds);
    EXPECT_EQ(audio.GetCurrentMusicTitle(), "AUDIO_MUSIC_PLAY title");
}

TEST_F(AudioTest, AMusicThatCannotStartThrowsAndKeepsTheTitle) {
    Audio audio(Description(0.2));
    PlaySettled(audio, proto::AUDIO_MUSIC_TITLE);
    // Takes the device from under the player, so that the mixer refuses to start.
    Mix_CloseAudio();
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { audio.PlayMusic(proto::AUDIO_MUSIC_MENU); }),
              "Failed to play music AUDIO_MUSIC_MENU (Audio device hasn't been opened).");
    // A start that throws must not replace the title.
    EXPECT_EQ(audio.GetCurrentMusicTitle(), "AUDIO_MUSIC_TITLE title");
}

TEST_F(AudioTest, SoundsPlayOnceAndProblemsAreOnlyLogged) {
    Audio audio(Description(0.2));
    const LogMark mark;
    audio.PlaySound(proto::AUDIO_SOUND_JUMP);
    // Channel -1 asks about all channels and gives the number that are playing.
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_TRUE(WaitUntil([] { return Mix_Playing(-1) == 0; }));
    EXPECT_TRUE(mark.Lines().empty());
    EXPECT_EQ(audio.GetPlayedSoundCount(proto::AUDIO_SOUND_JUMP), 1);

    audio.PlaySound(proto::AUDIO_SOUND_BAD);
    // With no channel free the sound cannot play.
    Mix_AllocateChannels(0);
    audio.PlaySound(proto::AUDIO_SOUND_GOOD);
    const auto lines = mark.Lines();
    // One line for the sound that is not listed, an error, and one for the sound without a
    // channel, a mere warning; neither call throws.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Audio sound enum not found (AUDIO_SOUND_BAD).");
    EXPECT_EQ(lines[0].level, kErrorLevel);
    EXPECT_EQ(lines[1].text, "Failed to play sound AUDIO_SOUND_GOOD (No free channels available).");
    EXPECT_EQ(lines[1].level, kWarnLevel);
    // Only the sounds that started count.
    EXPECT_EQ(audio.GetPlayedSoundCount(proto::AUDIO_SOUND_BAD), 0);
    EXPECT_EQ(audio.GetPlayedSoundCount(proto::AUDIO_SOUND_GOOD), 0);
    EXPECT_EQ(audio.GetPlayedSoundCount(proto::AUDIO_SOUND_JUMP), 1);
}

TEST_F(AudioTest, DestructionWhileAMusicWaitsForTheFadeOutStartsNothing) {
    {
        Audio audio(Description(0.3));
        PlaySettled(audio, proto::AUDIO_MUSIC_TITLE);
        // Returns with the menu music still waiting for the 0.3 s fade-out, and the player is
        // destroyed right then.
        audio.PlayMusic(proto::AUDIO_MUSIC_MENU);
    }
    EXPECT_FALSE(MixerOpen());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
}  // namespace velorin
