#pragma once

#include "tools/game_audio/mix.h"

// The game's music, one tune for each state of the client.
namespace velorin::game_audio {

Song TitleSong();  // heroic and inviting, D major, with drums
Song MenuSong();   // calm, F major, bells and a soft flute, no drums
Song PlaySong();   // driving, A minor, four on the floor
Song DeathSong();  // slow lament in D minor over a falling bass
Song WinSong();    // a bright brass fanfare in C major

}  // namespace velorin::game_audio
