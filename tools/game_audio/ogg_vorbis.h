#pragma once

#include <filesystem>
#include <vector>

#include "tools/game_audio/synth.h"

namespace velorin::game_audio {

// Encodes one or more equally long channels of samples in [-1, 1] as an Ogg
// Vorbis file at kSampleRate; quality runs from -0.1 (smallest) to 1 (best).
// Writes beside the path first, so a failed run leaves no broken file behind.
void WriteOggVorbis(const std::filesystem::path& path, const std::vector<Samples>& channels,
                    float quality);

}  // namespace velorin::game_audio
