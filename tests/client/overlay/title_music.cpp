/*
 * Builds an audio player that knows one piece of music: the game's own title entry, with its file
 * swapped for a generated tone.
 */
#include "tests/client/overlay/title_music.h"

#include <stdexcept>

#include "engine/file.h"
#include "tests/client/audio/audio_test_support.h"

namespace velorin::test {

namespace {

proto::MusicQueue ShippedTitleMusic() {
    const auto shipped = vessa::file::LoadProtoFromJsonFile<proto::ClientAudio>(
        vessa::file::FindFile("asset/json/client_audio.json"));
    for (const proto::MusicQueue& music : shipped.music_queues()) {
        if (music.audio_music_enum() == proto::AUDIO_MUSIC_TITLE) return music;
    }
    // A missing entry throws, so a test stops here instead of running with an empty title.
    throw std::runtime_error("The game has no title music.");
}

}  // namespace

TitleMusic::TitleMusic() : shipped_(ShippedTitleMusic()) {
    const auto tone = dir_.Path() / "title.wav";
    WriteToneWav(tone, 1.0, 440.0);
    proto::ClientAudio description;
    description.set_sample_rate(22050);
    description.set_audio_format_enum(proto::AUDIO_FORMAT_DEFAULT);
    description.set_channels(2);
    description.set_chunk_size(512);
    // The whole entry is copied and then only its file changes; shipped_ keeps the game's own.
    proto::MusicQueue* music = description.add_music_queues();
    *music = shipped_;
    // An absolute path: found whatever the working directory.
    music->set_audio_file(tone.string());
    audio_ = std::make_unique<Audio>(description);
}

}  // namespace velorin::test
