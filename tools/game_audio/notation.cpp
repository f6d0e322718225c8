/*
 * Text becomes timed notes in two stages: parsers cut it into tokens and build phrases or chord
 * progressions, and generators walk a step pattern over a progression to give bass lines and
 * arpeggios. Chords are laid end to end as they are parsed, and the lookup by beat depends on that
 * order. Pitches stay MIDI numbers until PitchToHz, and chord tones are moved by octaves into a
 * window above a chosen lowest pitch. Malformed pitches, chord symbols and lengths throw, while
 * unknown pattern characters are simply silent.
 */
#include "tools/game_audio/notation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace velorin::game_audio {

namespace {

// Returns the exception instead of throwing it, so that the throw stays visible at each call site.
std::runtime_error Malformed(std::string_view what, std::string_view text) {
    return std::runtime_error("malformed " + std::string(what) + ": \"" + std::string(text) + "\"");
}

// Reads a letter with an optional accidental from the front of text and removes
// it; returns semitones above the octave's C, from -1 (C flat) to 12 (B sharp).
int TakeSemitones(std::string_view& text, std::string_view whole) {
    static constexpr int kLetters[] = {9, 11, 0, 2, 4, 5, 7};  // a to g
    // Only A to G and a to g get past this test, which keeps the table index below within 0 to 6.
    if (text.empty() || text[0] < 'A' || (text[0] > 'G' && text[0] < 'a') || text[0] > 'g') {
        throw Malformed("pitch", whole);
    }
    const char letter = static_cast<char>(text[0] | 0x20);
    int semitones = kLetters[letter - 'a'];
    text.remove_prefix(1);
    // A 'b' here is a flat, as the letter is already gone: "Bbmaj7" gives 11 - 1 = 10 and leaves
    // "maj7". Only one accidental is taken, so a second stays in text for the caller to reject.
    if (!text.empty() && (text[0] == '#' || text[0] == 'b')) {
        semitones += text[0] == '#' ? 1 : -1;
        text.remove_prefix(1);
    }
    return semitones;
}

// The pitch of that pitch class in [lowest, lowest + 12).
int InOctaveFrom(int pitch_class, int lowest) {
    // The remainder of a negative number is negative in C++, hence the added 12 and second
    // remainder. For pitch class 0 and lowest 40, -40 % 12 is -4, which becomes 8 and yields 48.
    // Pitch classes above 11 work too, as Voicing needs.
    return lowest + ((pitch_class - lowest) % 12 + 12) % 12;
}

// The tokens are views into text, so its characters must outlive them. '|' counts as a space and
// can serve as a bar line.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    while (!text.empty()) {
        const auto begin = text.find_first_not_of(" \n\t|");
        if (begin == std::string_view::npos) break;
        text.remove_prefix(begin);
        const auto end = text.find_first_of(" \n\t|");
        tokens.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    }
    return tokens;
}

// Splits "name/beats"; the length stays as it was when the token has none.
std::string_view SplitLength(std::string_view token, double& length) {
    const auto slash = token.find('/');
    if (slash == std::string_view::npos) return token;
    const auto digits = token.substr(slash + 1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole remainder must be a number, so "c4/1x" fails. Writing the test as !(value > 0)
    // also rejects NaN, and length is set only once the value has passed.
    if (error != std::errc{} || end != digits.data() + digits.size() || !(value > 0)) {
        throw Malformed("length", token);
    }
    length = value;
    return token.substr(0, slash);
}

constexpr int kSilent = -1;

// Walks a step pattern repeated over length beats: pitch_of turns a step into a
// pitch (kSilent for none), and '-' holds the previous note one step longer.
template <typename PitchOf>
std::vector<Note> Stepped(double length, std::string_view steps, double step_beats,
                          PitchOf pitch_of) {
    std::vector<Note> notes;
    bool holding = false;
    // Rounding keeps a step from being lost when the division lands just under a whole number. The
    // pattern must not be empty, since its size is used as a divisor.
    const auto count = static_cast<std::size_t>(std::llround(length / step_beats));
    for (std::size_t i = 0; i < count; ++i) {
        const char step = steps[i % steps.size()];
        const double start = static_cast<double>(i) * step_beats;
        if (step == '-') {
            // holding implies that notes is not empty, so back() is valid. A '-' after silence
            // does nothing, while one at the start of a repeat extends the last note of the
            // previous pass. With half-beat steps, "R--." makes one note of 1.5 beats.
            if (holding) notes.back().length += step_beats;
            continue;
        }
        const int pitch = pitch_of(step, start);
        holding = pitch != kSilent;
        if (holding) notes.push_back({start, step_beats, pitch, 1.0f});
    }
    return notes;
}

}  // namespace

int ParsePitch(std::string_view name) {
    std::string_view rest = name;
    const int semitones = TakeSemitones(rest, name);
    if (rest.size() != 1 || rest[0] < '0' || rest[0] > '9') throw Malformed("pitch", name);
    // The added 1 puts c4 at (4 + 1) * 12 = 60. The accidental may cross the octave: "cb4" is 59
    // and "b#4" is 72.
    return (rest[0] - '0' + 1) * 12 + semitones;
}

double PitchToHz(double pitch) {
    // Twelve semitones double the frequency, so 69 gives 440 Hz and 81 gives 880 Hz.
    return 440.0 * std::exp2((pitch - 69.0) / 12.0);
}

Chord ParseChordSymbol(std::string_view symbol) {
    std::string_view quality = symbol;
    Chord chord;
    // Folds C flat (-1) to 11 and B sharp (12) to 0. Start and length stay 0 here;
    // ParseProgression fills them in.
    chord.root = (TakeSemitones(quality, symbol) + 12) % 12;
    if (quality.empty()) {
        chord.intervals = {0, 4, 7};
    } else if (quality == "m") {
        chord.intervals = {0, 3, 7};
    } else if (quality == "7") {
        chord.intervals = {0, 4, 7, 10};
    } else if (quality == "maj7") {
        chord.intervals = {0, 4, 7, 11};
    } else if (quality == "m7") {
        chord.intervals = {0, 3, 7, 10};
    } else if (quality == "sus2") {
        chord.intervals = {0, 2, 7};
    } else if (quality == "sus4") {
        chord.intervals = {0, 5, 7};
    } else if (quality == "dim") {
        chord.intervals = {0, 3, 6};
    } else {
        throw Malformed("chord", symbol);
    }
    return chord;
}

Phrase ParseMelody(std::string_view text) {
    Phrase phrase;
    // Carried from token to token, rests included: "c4/0.5 d4 r/1 e4" starts its notes at 0, 0.5
    // and 2, and the phrase lasts 3 beats.
    double length = 1;
    for (const auto token : Tokens(text)) {
        const auto name = SplitLength(token, length);
        if (name != "r") {
            phrase.notes.push_back({phrase.length, length, ParsePitch(name), 1.0f});
        }
        phrase.length += length;
    }
    return phrase;
}

Progression ParseProgression(std::string_view text) {
    Progression progression;
    double length = 4;
    for (const auto token : Tokens(text)) {
        Chord chord = ParseChordSymbol(SplitLength(token, length));
        // Each chord starts where the one before ends, leaving no gaps, which ChordAt relies on.
        chord.start = progression.length;
        chord.length = length;
        progression.chords.push_back(std::move(chord));
        progression.length += length;
    }
    return progression;
}

std::vector<int> Voicing(const Chord& chord, int lowest) {
    std::vector<int> tones;
    for (const int interval : chord.intervals) {
        tones.push_back(InOctaveFrom(chord.root + interval, lowest));
    }
    // Moving tones into the window can invert the chord, so they need sorting: C major from 55
    // comes out as 60, 64, 55 and is returned as 55, 60, 64.
    std::sort(tones.begin(), tones.end());
    return tones;
}

const Chord& ChordAt(const Progression& progression, double beat) {
    for (const auto& chord : progression.chords) {
        // Comparing only the ends suffices because the chords are contiguous and in order; a beat
        // on a boundary belongs to the later chord. The progression must hold at least one chord
        // and outlive the returned reference.
        if (beat < chord.start + chord.length) return chord;
    }
    return progression.chords.back();
}

// Unlike in Stepped, a '-' holds nothing here. The pattern must not be empty.
std::vector<Note> Rhythm(std::string_view steps, double step_beats, double length, int pitch) {
    std::vector<Note> notes;
    const auto count = static_cast<std::size_t>(std::llround(length / step_beats));
    for (std::size_t i = 0; i < count; ++i) {
        const char step = steps[i % steps.size()];
        if (step == 'x' || step == 'X') {
            notes.push_back({static_cast<double>(i) * step_beats, step_beats, pitch,
                             step == 'X' ? 1.0f : 0.6f});
        }
    }
    return notes;
}

std::vector<Note> BassLine(const Progression& progression, std::string_view steps,
                           double step_beats, int lowest) {
    return Stepped(progression.length, steps, step_beats, [&](char step, double start) {
        // Only the root is kept within the octave from lowest; 'F' and 'O' are added afterwards
        // and may rise above it. With lowest 28, a G root is 31, its 'F' 38 and its 'O' 43.
        const int root = InOctaveFrom(ChordAt(progression, start).root, lowest);
        switch (step) {
            case 'R':
                return root;
            case 'F':
                return root + 7;
            case 'O':
                return root + 12;
            default:
                return kSilent;
        }
    });
}

std::vector<Note> Arpeggio(const Progression& progression, std::string_view steps,
                           double step_beats, int lowest) {
    return Stepped(progression.length, steps, step_beats, [&](char step, double start) {
        if (step < '0' || step > '9') return kSilent;
        const auto tones = Voicing(ChordAt(progression, start), lowest);
        const auto index = static_cast<std::size_t>(step - '0');
        // Digits past the last tone wrap around an octave higher. On a triad, '4' picks tone 1
        // plus 12, so C major voiced from 55 gives 60 + 12 = 72.
        return tones[index % tones.size()] + 12 * static_cast<int>(index / tones.size());
    });
}

std::vector<Note> HeldChords(const Progression& progression, int lowest) {
    std::vector<Note> notes;
    for (const auto& chord : progression.chords) {
        for (const int pitch : Voicing(chord, lowest)) {
            notes.push_back({chord.start, chord.length, pitch, 1.0f});
        }
    }
    return notes;
}

// Works on its own copy, leaving the caller's notes as they were. RenderLoop throws if a shifted
// start reaches the loop's end.
std::vector<Note> Shifted(std::vector<Note> notes, double beats) {
    for (auto& note : notes) note.start += beats;
    return notes;
}

}  // namespace velorin::game_audio
