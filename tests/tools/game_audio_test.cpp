// The notation and mixing of the tool that writes the game's music.
#include <cmath>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/game_audio/mix.h"
#include "tools/game_audio/notation.h"
#include "tools/game_audio/synth.h"

namespace velorin::game_audio {
namespace {

using ::testing::ElementsAre;

// A spelling and the MIDI number it must parse to. PrintTo makes GoogleTest show a failing case by
// its name.
struct PitchCase {
    std::string name;
    int pitch;
    friend void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.name; }
};

class PitchTest : public ::testing::TestWithParam<PitchCase> {};

TEST_P(PitchTest, NamesTheMidiPitch) {
    EXPECT_EQ(ParsePitch(GetParam().name), GetParam().pitch);
}

// The octave number belongs to the letter, and the accidental is added afterwards: cb4 is 60 - 1 =
// 59, the same key as B3, and c#5 and db5 are both 73. g9 is 127, the top of the MIDI range.
INSTANTIATE_TEST_SUITE_P(Notation, PitchTest,
                         ::testing::Values(PitchCase{"c4", 60}, PitchCase{"a4", 69},
                                           PitchCase{"c#5", 73}, PitchCase{"db5", 73},
                                           PitchCase{"bb3", 58}, PitchCase{"B3", 59},
                                           PitchCase{"e#4", 65}, PitchCase{"cb4", 59},
                                           PitchCase{"c0", 12}, PitchCase{"g9", 127}),
                         [](const auto& test_case) {
                             // GoogleTest allows no '#' in a test name, so c#5 becomes cS5.
                             std::string name = test_case.param.name;
                             for (char& c : name) {
                                 if (c == '#') c = 'S';
                             }
                             return name;
                         });

TEST(NotationTest, RefusesWhatIsNoPitch) {
    // An unknown letter, missing octaves or letters, and an octave beyond the MIDI range (c10
    // would be 132). Lengths and rests belong to melodies, so "c4/1" and "r" are refused here too.
    for (const char* name : {"h4", "c", "c10", "c#", "#4", "", "c4/1", "r"}) {
        EXPECT_THROW(ParsePitch(name), std::runtime_error) << name;
    }
}

TEST(NotationTest, TunesAFourTo440HertzInEqualTemperament) {
    // Twelve semitones double or halve the frequency. Pitch 60 is nine below 69: 440 * 2^(-9/12)
    // is about 261.6256, rounded here, hence the tolerance.
    EXPECT_DOUBLE_EQ(PitchToHz(69), 440.0);
    EXPECT_DOUBLE_EQ(PitchToHz(81), 880.0);
    EXPECT_DOUBLE_EQ(PitchToHz(57), 220.0);
    EXPECT_NEAR(PitchToHz(60), 261.6256, 1e-4);
}

TEST(NotationTest, ChordSymbolsGiveRootAndIntervals) {
    // The root counts semitones above C, and the intervals count semitones above the root. Bb is
    // 10; "maj7" adds 11 where a plain "7" adds 10.
    const auto check = [](const char* symbol, int root, std::vector<int> intervals) {
        const auto chord = ParseChordSymbol(symbol);
        EXPECT_EQ(chord.root, root) << symbol;
        EXPECT_EQ(chord.intervals, intervals) << symbol;
    };
    check("C", 0, {0, 4, 7});
    check("Am", 9, {0, 3, 7});
    check("E7", 4, {0, 4, 7, 10});
    check("Bbmaj7", 10, {0, 4, 7, 11});
    check("F#m7", 6, {0, 3, 7, 10});
    check("Dsus2", 2, {0, 2, 7});
    check("Csus4", 0, {0, 5, 7});
    check("Bdim", 11, {0, 3, 6});
    // An unknown root, an unknown quality, nothing at all, and a quality without a root.
    for (const char* symbol : {"H", "Cmaj9", "", "m"}) {
        EXPECT_THROW(ParseChordSymbol(symbol), std::runtime_error) << symbol;
    }
}

TEST(NotationTest, MelodiesPlaceNotesAndRestsOneAfterAnother) {
    // A note without a length takes the one before it, so d5 lasts 1.5 beats. The bar line takes
    // no time, and the rest adds time but no note: 1.5 + 1.5 + 0.5 + 2 = 5.5 beats.
    const auto phrase = ParseMelody("c5/1.5 d5 | r/0.5 e5/2");
    ASSERT_EQ(phrase.notes.size(), 3u);
    EXPECT_EQ(phrase.length, 5.5);
    const auto expect = [](const Note& note, double start, double length, int pitch) {
        EXPECT_EQ(note.start, start);
        EXPECT_EQ(note.length, length);
        EXPECT_EQ(note.pitch, pitch);
    };
    expect(phrase.notes[0], 0.0, 1.5, 72);
    expect(phrase.notes[1], 1.5, 1.5, 74);
    expect(phrase.notes[2], 3.5, 2.0, 76);
    for (const char* text : {"c5/0", "c5/x", "c5/-1", "c5/1.5.2", "q5/1"}) {
        EXPECT_THROW(ParseMelody(text), std::runtime_error) << text;
    }
}

TEST(NotationTest, ProgressionsVoiceChordsCloseAboveTheLowestPitch) {
    // A first chord without a length lasts 4 beats; G takes over the 2 of Am7, which makes 4 + 2 +
    // 2 = 8.
    const auto progression = ParseProgression("C Am7/2 G");
    ASSERT_EQ(progression.chords.size(), 3u);
    EXPECT_EQ(progression.length, 8.0);
    EXPECT_EQ(progression.chords[1].start, 4.0);
    EXPECT_EQ(progression.chords[2].start, 6.0);
    EXPECT_EQ(progression.chords[2].length, 2.0);
    // A chord covers its start but not its end, and a beat past the end gives the last chord.
    // Comparing addresses shows that ChordAt refers into the progression and makes no copy.
    EXPECT_EQ(&ChordAt(progression, 5.9), &progression.chords[1]);
    EXPECT_EQ(&ChordAt(progression, 6.0), &progression.chords[2]);
    EXPECT_EQ(&ChordAt(progression, 99.0), &progression.chords[2]);

    // Each chord tone sits at its lowest place at or above the given pitch, in rising order. From
    // 62, C at 60 is too low and moves up to 72.
    EXPECT_THAT(Voicing(progression.chords[0], 60), ElementsAre(60, 64, 67));  // C4 E4 G4
    EXPECT_THAT(Voicing(progression.chords[0], 62), ElementsAre(64, 67, 72));  // E4 G4 C5
    EXPECT_THAT(Voicing(progression.chords[1], 57), ElementsAre(57, 60, 64, 67));
    EXPECT_THAT(HeldChords(ParseProgression("G/2"), 60),
                ElementsAre(::testing::Field(&Note::pitch, 62), ::testing::Field(&Note::pitch, 67),
                            ::testing::Field(&Note::pitch, 71)));
}

TEST(NotationTest, PatternsRepeatOverTheLengthAndTiesHoldNotes) {
    // Four steps of half a beat make two beats, so the pattern runs twice in four, with hits at 0,
    // 1, 2 and 3. A capital X is the louder hit.
    const auto drums = Rhythm("x.X.", 0.5, 4);
    ASSERT_EQ(drums.size(), 4u);
    EXPECT_EQ(drums[1].start, 1.0);
    EXPECT_EQ(drums[3].start, 3.0);
    EXPECT_LT(drums[0].velocity, drums[1].velocity);

    const auto progression = ParseProgression("C G");
    std::vector<std::pair<double, int>> bass;
    std::vector<double> lengths;
    // R, F and O play the chord's root, fifth and octave, a dot rests and a dash holds the note
    // before. Eight half-beat steps fill one chord: over C that gives 36 for 1 beat, 43 for 0.5
    // and 48 for 2, and over G the same shape starts from 43.
    for (const auto& note : BassLine(progression, "R-F.O---", 0.5, 36)) {
        bass.emplace_back(note.start, note.pitch);
        lengths.push_back(note.length);
    }
    EXPECT_EQ(bass, (std::vector<std::pair<double, int>>{
                        {0, 36}, {1, 43}, {2, 48}, {4, 43}, {5, 50}, {6, 55}}));
    EXPECT_EQ(lengths, (std::vector<double>{1, 0.5, 2, 1, 0.5, 2}));

    std::vector<int> arpeggio;
    // Eight steps of a quarter beat fill the two beats exactly once. Digits count chord tones from
    // 0 upwards and go on into the next octave: tone 5 is 67 + 12 = 79.
    for (const auto& note : Arpeggio(ParseProgression("C/2"), "0123.-5-", 0.25, 60)) {
        arpeggio.push_back(note.pitch);
    }
    // Tone 3 of a triad is its root an octave up, tone 5 its fifth; the tie
    // after a rest holds nothing.
    EXPECT_EQ(arpeggio, (std::vector<int>{60, 64, 67, 72, 79}));
}

TEST(SynthTest, TheTableSineFollowsTheSineFunction) {
    // The step does not divide a cycle evenly, so each cycle is sampled at different phases.
    // Starting below zero covers negative phases as well.
    for (double cycles = -3.0; cycles < 3.0; cycles += 0.001237) {
        EXPECT_NEAR(Sine(cycles), std::sin(2.0 * std::numbers::pi * cycles), 1e-6) << cycles;
    }
    // A quarter cycle after many whole ones still has to give the peak.
    EXPECT_NEAR(Sine(12345.25), 1.0, 1e-6);
}

// A voice that sounds a constant 1 for a tenth of a second, whatever the note.
Voice Block() {
    return [](double, double, float, std::uint32_t) { return Samples(kSampleRate / 10, 1.0f); };
}

TEST(MixTest, WhatSoundsPastTheEndOfTheLoopContinuesAtItsStart) {
    Song song{120, 4, {}};  // two seconds
    song.tracks.push_back({{Note{3.95, 0.1, 60, 1}}, Block(), 1.0f, 0, 0, 0});
    const auto loop = RenderLoop(song, 0.5f);
    ASSERT_EQ(loop.left.size(), 88200u);
    const std::size_t start = 87098;  // beat 3.95 at 22050 frames a beat, rounded
    // The block is 4410 frames long: 1102 fit before the end of the loop and the other 3308
    // continue from frame 0.
    const std::size_t wrapped = start + kSampleRate / 10 - 88200;
    EXPECT_EQ(loop.left[start - 1], 0.0f);
    // The voice's constant 1 comes out at the 0.5 passed to RenderLoop. The checks sit on either
    // side of both edges, so a shift by a single frame fails.
    EXPECT_FLOAT_EQ(loop.left[start], 0.5f);
    EXPECT_FLOAT_EQ(loop.left[88199], 0.5f);
    EXPECT_FLOAT_EQ(loop.left[0], 0.5f);
    EXPECT_FLOAT_EQ(loop.left[wrapped - 1], 0.5f);
    EXPECT_EQ(loop.left[wrapped], 0.0f);
    // Panned to the middle, both sides are alike.
    EXPECT_EQ(loop.left, loop.right);
}

TEST(MixTest, ReverbTailsWrapAroundTheLoop) {
    Song song{120, 4, {}};
    // Panned hard left with reverb on. The dry block ends before the loop does, so it cannot reach
    // the first frames itself.
    song.tracks.push_back({{Note{3.5, 0.1, 60, 1}}, Block(), 1.0f, -1.0f, 1.0f, 0});
    const auto loop = RenderLoop(song, 0.5f);
    // The dry note is hard left and starts at frame 66150; the right side only
    // has the reverb, which rings on past the end of the loop into its start
    // (without the wrap, nothing would sound before the note).
    EXPECT_NE(loop.right[100], 0.0f);
    EXPECT_NE(loop.right[2000], 0.0f);
}

TEST(MixTest, RefusesLoopsThatDoNotFitWholeFramesAndNotesOutsideTheLoop) {
    // At 100 beats a minute a beat is 26460 frames, and 64 of them make 1693440. At 97 a beat is
    // about 27278.35 frames, and four of those are still no whole number.
    EXPECT_EQ(LoopFrames(Song{100, 64, {}}), 1693440u);
    EXPECT_THROW(LoopFrames(Song{97, 4, {}}), std::runtime_error);
    Song song{120, 4, {}};
    // The loop runs from beat 0 up to but not including 4, so a note starting exactly at 4.0 is
    // already outside.
    song.tracks.push_back({{Note{4.0, 0.1, 60, 1}}, Block(), 1.0f, 0, 0, 0});
    EXPECT_THROW(RenderLoop(song, 0.5f), std::runtime_error);
}

}  // namespace
}  // namespace velorin::game_audio
