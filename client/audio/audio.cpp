/*
 * Loads the described musics and sounds into SDL_mixer and plays them on request. Construction
 * opens the device and then loads the files; a failure on the way goes through the same Release as
 * destruction, guided by two flags that record what was opened. A change of music goes through
 * switcher_, which may start it later on its own thread and report a failure from there, so
 * current_music_ is shared between threads. Sounds go straight to a mixer channel.
 */
#include "client/audio/audio.h"

#include <stdexcept>

#include <SDL.h>
#include <fmt/core.h>

#include "engine/file.h"
#include "engine/logger.h"

namespace velorin {

namespace {

// The default format is the same as little-endian signed 16-bit. An unlisted value throws, which
// makes construction of the player fail before the mixer is opened.
std::uint16_t MixerFormat(proto::AudioFormatEnum format) {
    switch (format) {
        case proto::AUDIO_FORMAT_DEFAULT:
        case proto::AUDIO_FORMAT_S16_LSB:
            return AUDIO_S16LSB;
        case proto::AUDIO_FORMAT_S16_MSB:
            return AUDIO_S16MSB;
        case proto::AUDIO_FORMAT_S16_SYS:
            return AUDIO_S16SYS;
        default:
            throw std::runtime_error("Invalid audio format enum.");
    }
}

// An enumeration value's name, or its number when the schema has no name for it.
std::string NameOr(const std::string& name, int value) {
    return name.empty() ? std::to_string(value) : name;
}

std::string MusicName(proto::AudioMusicEnum music) {
    return NameOr(proto::AudioMusicEnum_Name(music), music);
}

std::string SoundName(proto::AudioSoundEnum sound) {
    return NameOr(proto::AudioSoundEnum_Name(sound), sound);
}

}  // namespace

// switcher_ is the last member in the class, so the logger and current_music_, which its callback
// uses, exist before it and outlive it.
Audio::Audio(const proto::ClientAudio& description)
    : description_(description),
      logger_(vessa::Logger::GetInstance().GetLogger()),
      switcher_([this](int music, const std::string& error) { OnLateStartFailure(music, error); }) {
    try {
        Open();
        LoadMusics();
        LoadSounds();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the cleanup has to
        // be called here.
        Release();
        throw;
    }
}

Audio::~Audio() {
    Release();
}

void Audio::Open() {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            throw std::runtime_error(
                fmt::format("Failed to initialize SDL audio subsystem ({}).", SDL_GetError()));
        }
        // Set before the mixer is tried: if that fails, Release still has to quit the subsystem.
        opened_audio_subsystem_ = true;
    }
    const auto format = MixerFormat(description_.audio_format_enum());
    if (Mix_OpenAudio(description_.sample_rate(), format, description_.channels(),
                      description_.chunk_size()) != 0) {
        throw std::runtime_error(
            fmt::format("Failed to initialize SDL mixer ({}).", Mix_GetError()));
    }
    opened_mixer_ = true;
}

void Audio::LoadMusics() {
    for (const auto& queue : description_.music_queues()) {
        const auto path = vessa::file::FindFile(queue.audio_file());
        // Owned from the moment it is loaded, so a throw below frees it, and does so before the
        // constructor's handler closes the mixer.
        std::unique_ptr<Mix_Music, MusicDeleter> music(Mix_LoadMUS(path.string().c_str()));
        if (!music) {
            throw std::runtime_error(
                fmt::format("Failed to load music file ({}).", Mix_GetError()));
        }
        const auto key = queue.audio_music_enum();
        // Without this test emplace would quietly keep the first music, while the title and author
        // below would be replaced by those of the second.
        if (musics_.contains(key)) {
            throw std::runtime_error(
                fmt::format("Duplicate audio music enum ({}).", MusicName(key)));
        }
        musics_.emplace(key, std::move(music));
        titles_[key] = queue.title();
        authors_[key] = queue.author();
    }
}

void Audio::LoadSounds() {
    for (const auto& queue : description_.sound_queues()) {
        const auto path = vessa::file::FindFile(queue.audio_file());
        // Mix_LoadWAV converts the sound to the format of the opened device, so the mixer has to
        // be open by now.
        std::unique_ptr<Mix_Chunk, ChunkDeleter> sound(Mix_LoadWAV(path.string().c_str()));
        if (!sound) {
            throw std::runtime_error(
                fmt::format("Failed to load sound file ({}).", Mix_GetError()));
        }
        const auto key = queue.audio_sound_enum();
        if (sounds_.contains(key)) {
            throw std::runtime_error(
                fmt::format("Duplicate audio state enum ({}).", SoundName(key)));
        }
        sounds_.emplace(key, std::move(sound));
    }
}

void Audio::Release() {
    // No music may start behind the halt.
    switcher_.Stop();
    if (opened_mixer_) Mix_HaltMusic();
    // Musics and sounds have to be freed while the mixer is still open, so both maps are emptied
    // before it is closed. When opening failed they are empty already.
    musics_.clear();
    sounds_.clear();
    if (opened_mixer_) Mix_CloseAudio();
    opened_mixer_ = false;
    // Quitting a subsystem that someone else initialised would take it from them.
    if (opened_audio_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    opened_audio_subsystem_ = false;
}

void Audio::PlayMusic(proto::AudioMusicEnum music) {
    // current_music_ is the music last asked for, so this also holds while that music is still
    // waiting for the old one to fade out.
    if (music == current_music_) return;
    // The description gives seconds and the switcher takes milliseconds: 1.5 becomes 1500.
    const int ms = static_cast<int>(description_.fade_music() * 1000.0);
    const auto found = musics_.find(music);
    if (found == musics_.end()) {
        switcher_.Switch(nullptr, ms);
        logger_->error("Audio state enum not found ({}).", MusicName(music));
        // With nothing current, a later request for the music that was just faded out starts it
        // again instead of returning early.
        current_music_ = proto::AUDIO_MUSIC_NONE;
        return;
    }
    // Set before the switch, so that a late failure on the switcher's thread
    // finds the music it clears.
    const auto previous = current_music_.exchange(music);
    // An error comes back here only for a start that was tried at once. One put off until the
    // fade-out ends fails through OnLateStartFailure, which receives the key passed as the last
    // argument.
    if (const auto error = switcher_.Switch(found->second.get(), ms, music)) {
        current_music_ = previous;
        throw std::runtime_error(
            fmt::format("Failed to play music {} ({}).", MusicName(music), *error));
    }
}

void Audio::PlaySound(proto::AudioSoundEnum sound) {
    const auto found = sounds_.find(sound);
    if (found == sounds_.end()) {
        logger_->error("Audio sound enum not found ({}).", SoundName(sound));
        return;
    }
    // The first -1 asks for any free channel and the 0 for no repeats. When all channels are busy
    // the call returns -1, and the sound is dropped with a warning, not queued.
    if (Mix_PlayChannel(-1, found->second.get(), 0) == -1) {
        logger_->warn("Failed to play sound {} ({}).", SoundName(sound), Mix_GetError());
        return;
    }
    // Counted only after a successful start; the first one creates the entry at 0.
    ++played_sounds_[sound];
}

int Audio::GetPlayedSoundCount(proto::AudioSoundEnum sound) const {
    const auto found = played_sounds_.find(sound);
    return found == played_sounds_.end() ? 0 : found->second;
}

std::string Audio::GetCurrentMusicTitle() const {
    // Follows the request and not the ear: a new title is returned while the old music may still
    // be fading out.
    const auto found = titles_.find(current_music_);
    return found == titles_.end() ? std::string() : found->second;
}

std::string Audio::GetCurrentMusicAuthor() const {
    const auto found = authors_.find(current_music_);
    return found == authors_.end() ? std::string() : found->second;
}

void Audio::OnLateStartFailure(int music, const std::string& error) {
    const auto key = static_cast<proto::AudioMusicEnum>(music);
    logger_->error("Failed to play music {} ({}).", MusicName(key), error);
    auto expected = key;
    // Clears the current music only if it is still the one that failed. If A fails after B was
    // asked for, B stays current; if A is still current, it becomes none, so that asking for A
    // again makes a new attempt.
    current_music_.compare_exchange_strong(expected, proto::AUDIO_MUSIC_NONE);
}

}  // namespace velorin
