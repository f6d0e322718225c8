#pragma once

#include <string_view>
#include <vector>

// The compact text notation in which the game's tunes are written: pitches like
// "f#5", chord symbols like "Bbmaj7", and step patterns like "x...x..." for drums,
// bass lines and arpeggios. Times are in beats.
namespace velorin::game_audio {

// One note: start and length in beats, MIDI pitch (69 is A4 at 440 Hz), loudness 0 to 1.
struct Note {
    double start = 0;
    double length = 0;
    int pitch = 0;
    float velocity = 1;
};

// Notes with the time they take up, rests included.
struct Phrase {
    std::vector<Note> notes;
    double length = 0;
};

struct Chord {
    double start = 0;
    double length = 0;
    int root = 0;                // pitch class, 0 is C
    std::vector<int> intervals;  // semitones above the root, the root (0) first
};

struct Progression {
    std::vector<Chord> chords;
    double length = 0;
};

// "c4" is MIDI 60; sharps '#', flats 'b'; octaves 0 to 9. Throws on anything else.
int ParsePitch(std::string_view name);

double PitchToHz(double pitch);

// A chord symbol: root letter with an optional '#' or 'b', then one of "" (major),
// "m", "7", "maj7", "m7", "sus2", "sus4", "dim". Throws on anything else.
Chord ParseChordSymbol(std::string_view symbol);

// Space-separated "pitch/beats" tokens, "r/beats" for a rest; a token without
// "/beats" keeps the previous length.
Phrase ParseMelody(std::string_view text);

// Space-separated "symbol/beats" tokens, as in ParseMelody.
Progression ParseProgression(std::string_view text);

// The chord's tones, each moved by octaves into [lowest, lowest + 12), in rising order.
std::vector<int> Voicing(const Chord& chord, int lowest);

// The chord sounding at a beat (the last one for a beat at or past the end).
const Chord& ChordAt(const Progression& progression, double beat);

// A drum part: the steps repeat from beat 0 until length; 'x' is a hit, 'X' an
// accented one, anything else silence. Every note lasts one step.
std::vector<Note> Rhythm(std::string_view steps, double step_beats, double length, int pitch = 0);

// A bass line over the progression: the steps repeat from beat 0; 'R' plays the
// chord's root, 'F' its fifth, 'O' the root an octave up, '-' holds the note
// before one step longer, '.' plays nothing. Roots lie in [lowest, lowest + 12).
std::vector<Note> BassLine(const Progression& progression, std::string_view steps,
                           double step_beats, int lowest);

// An arpeggio over the progression: a digit d plays tone d of the chord's voicing
// from lowest, counting on into higher octaves; '-' holds, '.' plays nothing.
std::vector<Note> Arpeggio(const Progression& progression, std::string_view steps,
                           double step_beats, int lowest);

// Every chord held for its length, voiced from lowest.
std::vector<Note> HeldChords(const Progression& progression, int lowest);

// The notes moved later by beats.
std::vector<Note> Shifted(std::vector<Note> notes, double beats);

}  // namespace velorin::game_audio
