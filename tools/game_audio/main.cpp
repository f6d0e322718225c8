// Writes the game's music and sound effects, composed and synthesised here, as
// Ogg Vorbis files. Usage: make_game_audio <asset directory>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <string>
#include <vector>

#include "tools/game_audio/effects.h"
#include "tools/game_audio/mix.h"
#include "tools/game_audio/ogg_vorbis.h"
#include "tools/game_audio/songs.h"

namespace {

using namespace velorin::game_audio;
namespace fs = std::filesystem;

// Music peaks below the effects, which play on top of it.
constexpr float kMusicPeak = 0.6f;
constexpr float kMusicQuality = 0.0f;
constexpr float kSoundQuality = 0.4f;

void WriteSong(const fs::path& path, const Song& song) {
    const Stereo loop = RenderLoop(song, kMusicPeak);
    WriteOggVorbis(path, {loop.left, loop.right}, kMusicQuality);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_game_audio <asset directory>\n";
        return 2;
    }
    const fs::path assets = argv[1];
    const fs::path music = assets / "music";
    const fs::path sound = assets / "sound";
    const std::vector<std::function<void()>> jobs = {
        [&] { WriteSong(music / "title.ogg", TitleSong()); },
        [&] { WriteSong(music / "play.ogg", PlaySong()); },
        [&] { WriteSong(music / "menu.ogg", MenuSong()); },
        [&] { WriteSong(music / "death.ogg", DeathSong()); },
        [&] { WriteSong(music / "win.ogg", WinSong()); },
        [&] {
            WriteOggVorbis(sound / "jump.ogg", {JumpSound()}, kSoundQuality);
            WriteOggVorbis(sound / "good.ogg", {GoodSound()}, kSoundQuality);
            WriteOggVorbis(sound / "bad.ogg", {BadSound()}, kSoundQuality);
        },
    };
    // Two at a time: the build machines have two cores.
    try {
        for (std::size_t i = 0; i < jobs.size(); i += 2) {
            auto other = std::async(std::launch::async, jobs[i]);
            if (i + 1 < jobs.size()) jobs[i + 1]();
            other.get();
        }
    } catch (const std::exception& e) {
        std::cerr << "make_game_audio: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
