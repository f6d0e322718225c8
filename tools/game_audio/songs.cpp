/*
 * Composes five looping tunes as data; no samples are rendered here. Each function parses chords
 * and a melody from text and passes both through Fits, so that they last as long as the loop. The
 * held chords, bass and arpeggios are then derived from those same chords, so editing the
 * progression moves the whole accompaniment, while the melody has to be kept in tune with it by
 * hand. Each track of the returned Song joins a list of notes to a Voice and its mixing numbers.
 */
#include "tools/game_audio/songs.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace velorin::game_audio {

namespace {

// The parts of a tune (a Phrase or a Progression) must fill the loop exactly, or
// it would stumble when it repeats.
template <typename Part>
Part Fits(Part part, double beats, std::string_view name) {
    // The melodies use lengths in multiples of a quarter beat, which a double holds exactly, so
    // their sums can be compared without a tolerance.
    if (part.length != beats) {
        throw std::runtime_error(std::string(name) + " lasts " + std::to_string(part.length) +
                                 " beats instead of " + std::to_string(beats));
    }
    return part;
}

std::vector<Note> Softer(std::vector<Note> notes, float velocity) {
    // The factor scales the velocity each note already has, so accents keep their proportions: 1.0
    // and 0.6 become 0.5 and 0.3 at a factor of 0.5.
    for (auto& note : notes) note.velocity *= velocity;
    return notes;
}

// Keeps the notes that start in [from, to).
std::vector<Note> Between(const std::vector<Note>& notes, double from, double to) {
    std::vector<Note> kept;
    for (const auto& note : notes) {
        // Only the start decides. From 32 to 64, a note at 32 stays and one at 64 goes, while a
        // note starting at 63.75 is kept whole even if it sounds past the end. Kept notes are not
        // moved in time.
        if (note.start >= from && note.start < to) kept.push_back(note);
    }
    return kept;
}

std::vector<Note> Joined(std::vector<Note> first, const std::vector<Note>& second) {
    // The second list simply follows the first, so the result is not sorted by start time unless
    // the inputs already follow each other.
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace

Song TitleSong() {
    constexpr double kBeats = 64;
    const auto chords =
        Fits(ParseProgression("D A Bm G D A G A | Bm G D A Bm G Em A"), kBeats, "title chords");
    // A note without a length lasts as long as the one before it: "b5/2 a5/1 f#5" is 2 + 1 + 1
    // beats. Sixteen bars of four beats give the 64 that Fits demands, so a changed bar must still
    // add up to four.
    const auto melody = Fits(ParseMelody(R"(
        f#5/1.5 e5/0.5 d5/1 a4/1 | c#5/1.5 d5/0.5 e5/2 | d5/1.5 c#5/0.5 b4/1 f#4/1 | g4/1 a4 b4 d5 |
        f#5/1.5 e5/0.5 d5/1 a5/1 | a5/1.5 g5/0.5 e5/2 | d5/1 e5 f#5 g5 | e5/3 r/1 |
        b5/2 a5/1 f#5 | g5/1.5 f#5/0.5 e5/1 d5 | f#5/1 a5 d6/1.5 c#6/0.5 | c#6/2 a5 |
        b5/1 a5 f#5 d5 | e5/1 g5 b5/1.5 a5/0.5 | g5/1 f#5 e5 d5 | e5/2 c#5/1 a4)"),
                             kBeats, "title melody");
    const auto arpeggio = Arpeggio(chords, "0121012101210123", 0.25, 62);
    // Sixteen steps of a quarter beat make a fill of one bar. The snare track below drops its
    // usual pattern from beat 60 on and shifts the fill to start there, so the two never sound
    // together.
    const auto fill = Rhythm("....x...x.x.xXXX", 0.25, 4);
    Song song{100, kBeats, {}};
    // The bell arpeggio covers the whole loop when it is made, but only its notes from beat 32 on
    // are used, so the second half sounds fuller than the first.
    song.tracks = {
        {melody.notes, Lead(), 0.55f, 0.1f, 0.25f, 0.25f},
        {HeldChords(chords, 54), Pad(), 0.25f, -0.2f, 0.4f, 0},
        {BassLine(chords, "RRRRRROR", 0.5, 38), Bass(), 1.2f, 0, 0.05f, 0},
        {Softer(Between(arpeggio, 32, kBeats), 0.55f), Bell(), 0.5f, 0.4f, 0.3f, 0},
        {Rhythm("X.......x.x.....", 0.25, kBeats), Kick(), 1.0f, 0, 0, 0},
        {Joined(Between(Rhythm("....X.......X...", 0.25, kBeats), 0, kBeats - 4),
                Shifted(fill, kBeats - 4)),
         Snare(), 1.2f, 0.05f, 0.15f, 0},
        {Rhythm("X.x.X.x.X.x.X.x.", 0.25, kBeats), HiHat(0.03), 0.8f, 0.3f, 0, 0},
    };
    return song;
}

Song MenuSong() {
    constexpr double kBeats = 32;
    const auto chords =
        Fits(ParseProgression("Fmaj7 Am7 Bbmaj7 C Fmaj7 Dm7 Gm7 Csus4"), kBeats, "menu chords");
    const auto melody = Fits(ParseMelody(R"(
        a5/1.5 g5/0.5 f5/2 | e5/1 g5 c6/2 | d6/1.5 c6/0.5 a5/2 | g5/3 r/1 |
        a5/1.5 c6/0.5 f6/2 | e6/1 d6 a5/2 | bb5/1.5 a5/0.5 g5/1 d5 | f5/1 g5 e5/2)"),
                             kBeats, "menu melody");
    Song song{80, kBeats, {}};
    // Pattern length times step gives the span of one pass: eight arpeggio steps of 0.5 and
    // sixteen bass steps of 0.25 both last four beats, the length of a bar. Changing a step
    // without its pattern would shift the part against the bars.
    song.tracks = {
        {Softer(melody.notes, 0.8f), Flute(), 0.45f, 0.15f, 0.45f, 0.2f},
        {HeldChords(chords, 53), Pad(), 0.25f, -0.15f, 0.5f, 0},
        {Softer(Arpeggio(chords, "01230123", 0.5, 60), 0.6f), Bell(), 0.55f, -0.35f, 0.4f, 0.15f},
        {BassLine(chords, "R-------F---R---", 0.25, 36), Bass(), 0.8f, 0, 0.1f, 0},
        {Rhythm("..x...x...x...x.", 0.25, kBeats), Shaker(), 0.6f, 0.35f, 0.2f, 0},
    };
    return song;
}

Song PlaySong() {
    constexpr double kBeats = 64;
    const auto chords =
        Fits(ParseProgression("Am F C G Am F G E | Dm F Am G Dm F E E"), kBeats, "play chords");
    const auto melody = Fits(ParseMelody(R"(
        a4/0.5 c5 e5 a5/1 g5/0.5 e5/1 | f5/0.5 e5 c5/1 a4 c5 | g4/0.5 c5 e5 g5/1 f5/0.5 e5/1 |
        d5/1.5 b4/0.5 g4/1 r/1 |
        a4/0.5 c5 e5 a5/1 b5/0.5 c6/1 | a5/0.5 g5 f5/1 e5 c5 | d5/0.5 e5 f5 g5/1 f5/0.5 d5/1 |
        e5/1 g#5 b5 r |
        f5/1.5 e5/0.5 d5/1 a5 | c6/1.5 a5/0.5 f5/1 c5 | e5/0.5 a5 c6 e6/1 c6/0.5 a5/1 |
        b5/1.5 g5/0.5 d5/2 |
        f5/1 a5 d6 c6/0.5 a5 | c6/1 a5 f5 a5 | g#5/1 b5 e6 d6/0.5 b5 | g#5/2 e5/1 r)"),
                             kBeats, "play melody");
    Song song{126, kBeats, {}};
    // The crash pattern is a single step of 16 beats, so over 64 beats it strikes at 0, 16, 32 and
    // 48, at the head of each group of four bars.
    song.tracks = {
        {melody.notes, Lead(), 0.5f, 0.1f, 0.2f, 0.3f},
        {HeldChords(chords, 52), Pad(), 0.2f, -0.25f, 0.35f, 0},
        {BassLine(chords, "R.RO.RR.R.RO.RFR", 0.25, 33), Bass(), 1.2f, 0, 0, 0},
        {Softer(Between(Arpeggio(chords, "0120120120120123", 0.25, 64), 32, kBeats), 0.5f), Bell(),
         0.45f, 0.45f, 0.25f, 0.1f},
        {Rhythm("X...X...X...X.x.", 0.25, kBeats), Kick(), 0.85f, 0, 0, 0},
        {Rhythm("....X.......X..x", 0.25, kBeats), Snare(), 1.1f, -0.05f, 0.15f, 0},
        {Rhythm("x.X.x.X.x.X.x.Xx", 0.25, kBeats), HiHat(0.025), 0.8f, 0.3f, 0, 0},
        {Rhythm("X", 16, kBeats), Crash(), 0.7f, -0.4f, 0.2f, 0},
    };
    return song;
}

Song DeathSong() {
    constexpr double kBeats = 32;
    // A lament: the bass falls step by step while the tune sinks from A to D.
    const auto chords = Fits(ParseProgression("Dm C Bb A Gm F A7 Dm"), kBeats, "death chords");
    const auto melody = Fits(ParseMelody(R"(
        a5/2 f5/1 e5 | e5/2 d5/1 c5 | d5/3 bb4/1 | c#5/2 a4/2 |
        bb5/2 a5/1 g5 | a5/2 f5/1 e5 | e5/2 c#5/2 | d5/4)"),
                             kBeats, "death melody");
    Song song{72, kBeats, {}};
    // Timpani sounds at the frequency it is given, so its rhythm needs a pitch, here a fixed D
    // under every chord. The kick, snare, hi-hat, shaker and crash ignore frequency, which is why
    // their rhythms name none.
    song.tracks = {
        {melody.notes, Flute(), 0.5f, 0.1f, 0.55f, 0.15f},
        {HeldChords(chords, 50), Pad(), 0.35f, -0.1f, 0.6f, 0},
        {BassLine(chords, "R---------------", 0.25, 33), Bass(), 0.8f, 0, 0.2f, 0},
        {Softer(Arpeggio(chords, "0.1.2.1.", 0.5, 57), 0.4f), Bell(), 0.5f, -0.4f, 0.5f, 0},
        {Rhythm("X...............", 0.25, kBeats, ParsePitch("d2")), Timpani(), 0.45f, 0, 0.4f, 0},
    };
    return song;
}

Song WinSong() {
    constexpr double kBeats = 32;
    const auto chords = Fits(ParseProgression("C F C G | C F G C"), kBeats, "win chords");
    const auto melody = Fits(ParseMelody(R"(
        c5/0.5 c5/0.25 c5 e5/1 g5/1.5 e5/0.5 | f5/0.5 a5 c6/2 a5/1 | g5/0.5 e5 g5 c6 e6/2 |
        d6/1.5 b5/0.5 g5/2 |
        c6/0.5 g5 e5 g5 c6/1 e6 | f6/1 e6/0.5 d6 c6/1 a5 | b5/0.5 c6 d6/1 g5 b5 | c6/3 r/1)"),
                             kBeats, "win melody");
    // A second horn a third or so below, on the chord's own tones.
    std::vector<Note> harmony;
    // The chord is looked up where the melody note starts, so a note held across a chord change
    // keeps a tone of the chord it began on. Start and length are copied to make both horns move
    // together, while the velocity is a fixed 0.7. Voicing must return at least one tone for
    // front() to be valid.
    for (const auto& note : melody.notes) {
        const auto tones = Voicing(ChordAt(chords, note.start), note.pitch - 9);
        harmony.push_back({note.start, note.length, tones.front(), 0.7f});
    }
    Song song{120, kBeats, {}};
    song.tracks = {
        {melody.notes, Brass(), 0.55f, 0.15f, 0.3f, 0},
        {harmony, Brass(), 0.4f, -0.25f, 0.3f, 0},
        {BassLine(chords, "R-------R-------", 0.25, 36), Timpani(), 0.4f, 0, 0.3f, 0},
        {HeldChords(chords, 55), Pad(), 0.2f, 0, 0.35f, 0},
        {BassLine(chords, "R.R.O.R.R.R.O.F.", 0.25, 36), Bass(), 0.9f, 0, 0.05f, 0},
        {Softer(Arpeggio(chords, "0123456501234565", 0.25, 67), 0.5f), Bell(), 0.3f, 0.4f, 0.3f, 0},
        {Rhythm("X.......X.......", 0.25, kBeats), Kick(), 0.9f, 0, 0, 0},
        {Rhythm("....X.......X.xx", 0.25, kBeats), Snare(), 0.9f, 0, 0.2f, 0},
        {Rhythm("X", 16, kBeats), Crash(), 0.8f, 0.3f, 0.25f, 0},
    };
    return song;
}

}  // namespace velorin::game_audio
