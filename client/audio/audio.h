#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include <SDL_mixer.h>
#include <spdlog/logger.h>

#include "client/audio/music_switcher.h"
#include "proto/client_audio.pb.h"

namespace velorin {

// The game's audio player: one background music at a time, chosen by the client
// state and cross-faded, and short sound effects, all listed in a
// proto::ClientAudio description. Used from the main thread only; SDL_mixer
// mixes on its own audio thread.
//
// Changing the music fades the old one out and then the new one in, like
// SDL_mixer's own fades, but never holds the caller while the old one fades out
// (see MusicSwitcher).
class Audio {
  public:
    // Opens SDL's audio subsystem (unless something else already did) and the
    // mixer with the description's settings, then loads every music and sound in
    // file order, their paths resolved with vessa::file::FindFile. Throws on any
    // failure, having released whatever it had opened.
    explicit Audio(const proto::ClientAudio& description);
    // Halts the music, frees every music and sound, closes the mixer and quits the
    // audio subsystem if this player opened it.
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Fades to that music, looping forever; the same music as now keeps playing
    // untouched. A music the description lacks is logged, and the old one still
    // fades out. Throws when SDL_mixer cannot start it.
    void PlayMusic(proto::AudioMusicEnum music);
    // Plays that sound once on a free mixer channel; logs when it cannot.
    void PlaySound(proto::AudioSoundEnum sound);

    // How many times that sound has started playing since construction.
    int GetPlayedSoundCount(proto::AudioSoundEnum sound) const;

    // Of the music last asked for; "" when there is none.
    std::string GetCurrentMusicTitle() const;
    std::string GetCurrentMusicAuthor() const;

  private:
    struct MusicDeleter {
        void operator()(Mix_Music* music) const { Mix_FreeMusic(music); }
    };
    struct ChunkDeleter {
        void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
    };

    void Open();
    void LoadMusics();
    void LoadSounds();
    // Undoes whatever construction did, in the order SDL_mixer needs.
    void Release();
    // Runs on the switcher's thread when a music that waited for the fade-out fails to start.
    void OnLateStartFailure(int music, const std::string& error);

    proto::ClientAudio description_;
    std::map<proto::AudioMusicEnum, std::unique_ptr<Mix_Music, MusicDeleter>> musics_;
    std::map<proto::AudioMusicEnum, std::string> titles_;
    std::map<proto::AudioMusicEnum, std::string> authors_;
    std::map<proto::AudioSoundEnum, std::unique_ptr<Mix_Chunk, ChunkDeleter>> sounds_;
    std::map<proto::AudioSoundEnum, int> played_sounds_;
    // Atomic: a start that had to wait may fail on the switcher's thread.
    std::atomic<proto::AudioMusicEnum> current_music_{proto::AUDIO_MUSIC_NONE};

    std::shared_ptr<spdlog::logger> logger_;
    bool opened_audio_subsystem_ = false;
    bool opened_mixer_ = false;
    MusicSwitcher switcher_;
};

}  // namespace velorin
