#include "tools/game_audio/effects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "tools/game_audio/mix.h"
#include "tools/game_audio/notation.h"

namespace velorin::game_audio {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kDt = 1.0 / kSampleRate;
// Peaks that give the three effects about the same loudness (the jump's pulse
// wave is far denser than the chime), a little above the music's.
constexpr float kJumpPeak = 0.3f;
constexpr float kGoodPeak = 0.6f;
constexpr float kBadPeak = 0.5f;

Samples Silence(double seconds) {
    return Samples(static_cast<std::size_t>(std::lround(seconds * kSampleRate)), 0.0f);
}

// Rises quickly from silence and falls back to it by the end, so the effect
// neither starts nor stops with a click.
double Edges(double t, double length, double attack, double release) {
    return std::min({1.0, t / attack, std::max(0.0, (length - t) / release)});
}

}  // namespace

Samples JumpSound() {
    constexpr double kLength = 0.22;
    Samples out = Silence(kLength);
    LowPass filter;
    filter.SetCutoff(3500.0, 0.7);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        // An exponential sweep from 260 Hz up to about 900 Hz.
        const double hz = 260.0 * std::exp2(t / kLength * 1.8);
        const double step = hz * kDt;
        const double level = Edges(t, kLength, 0.004, 0.09) * std::exp(-t / 0.25);
        out[i] = filter.Process(Pulse(phase, step, 0.5)) * static_cast<float>(level);
        phase += step;
        phase -= std::floor(phase);
    }
    Normalize({&out}, kJumpPeak);
    return out;
}

Samples GoodSound() {
    constexpr double kLength = 0.4;
    constexpr double kSecondNote = 0.075;
    Samples out = Silence(kLength);
    const double first = PitchToHz(ParsePitch("e6"));
    const double second = PitchToHz(ParsePitch("b6"));
    const auto chime = [](double hz, double t) {
        if (t < 0) return 0.0;
        const double angle = kTwoPi * hz * t;
        return (std::sin(angle) + 0.3 * std::sin(2.0 * angle) + 0.12 * std::sin(3.0 * angle)) *
               std::min(1.0, t / 0.002) * std::exp(-t / 0.11);
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        const double edges = Edges(t, kLength, 0.002, 0.05);
        out[i] =
            static_cast<float>((0.7 * chime(first, t) + chime(second, t - kSecondNote)) * edges);
    }
    Normalize({&out}, kGoodPeak);
    return out;
}

Samples BadSound() {
    constexpr double kLength = 0.35;
    Samples out = Silence(kLength);
    Noise noise(7);
    LowPass tone_filter;
    tone_filter.SetCutoff(500.0, 0.7);
    LowPass thud_filter;
    thud_filter.SetCutoff(250.0, 0.7);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        // Falls an octave, from 190 Hz to 95 Hz.
        const double hz = 190.0 * std::exp2(-t / kLength);
        const double step = hz * kDt;
        const double buzz = tone_filter.Process(Saw(phase, step)) * std::exp(-t / 0.2);
        const double thud = thud_filter.Process(noise.Next()) * std::exp(-t / 0.04) * 2.0;
        out[i] = static_cast<float>((buzz + thud) * Edges(t, kLength, 0.003, 0.08));
        phase += step;
        phase -= std::floor(phase);
    }
    Normalize({&out}, kBadPeak);
    return out;
}

}  // namespace velorin::game_audio
