#pragma once

#include <cstddef>
#include <vector>

#include "tools/game_audio/notation.h"
#include "tools/game_audio/synth.h"

// Mixes the parts of a tune into one seamless stereo loop.
namespace velorin::game_audio {

struct Track {
    std::vector<Note> notes;
    Voice voice;
    float gain = 1;
    float pan = 0;     // -1 left to 1 right
    float reverb = 0;  // share sent to the reverb
    float echo = 0;    // share sent to the echo, which repeats every three eighths
};

struct Song {
    double bpm = 120;
    double beats = 16;  // the length of the loop
    std::vector<Track> tracks;
};

struct Stereo {
    Samples left;
    Samples right;
};

// The loop's length in frames; throws unless the beats fill a whole number of
// frames, so that the loop keeps its tempo when it repeats.
std::size_t LoopFrames(const Song& song);

// Mixes exactly one loop: whatever still sounds past the end (release tails,
// reverb, echoes) continues at the start, so the loop repeats without a seam.
// The result peaks at peak. Throws when a note starts outside the loop.
Stereo RenderLoop(const Song& song, float peak);

// Scales the samples so that the largest magnitude is peak.
void Normalize(std::vector<Samples*> channels, float peak);

}  // namespace velorin::game_audio
