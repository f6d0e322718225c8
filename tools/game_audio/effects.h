#pragma once

#include "tools/game_audio/synth.h"

// The game's short sound effects, mono, each well under half a second.
namespace velorin::game_audio {

Samples JumpSound();  // a springy rising sweep
Samples GoodSound();  // two bright bell notes going up
Samples BadSound();   // a dull, falling thud

}  // namespace velorin::game_audio
