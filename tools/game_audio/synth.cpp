/*
 * Renders single notes by running small oscillators, noise sources and filters one sample at a
 * time. A voice factory returns a function that sets up fresh state for each note and passes a
 * per-sample lambda to Held, which follows an envelope and adds a release, or to Struck, which has
 * a fixed length whatever the held time. Both call the lambda once per frame in rising order, and
 * the running phases and filters depend on that. Randomness comes only from the seed, so equal
 * arguments give equal samples.
 */
#include "tools/game_audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace velorin::game_audio {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kDt = 1.0 / kSampleRate;

std::size_t FramesOf(double seconds) {
    // Rounding up gives even a tiny positive time one frame; a negative time gives none.
    return static_cast<std::size_t>(std::ceil(std::max(seconds, 0.0) * kSampleRate));
}

// Brings the last samples smoothly to zero, so that a cut-off tail does not click.
void FadeTail(Samples& samples, double seconds) {
    const std::size_t frames = std::min(samples.size(), FramesOf(seconds));
    // Works backwards from the last sample. With 3 frames the factors are 0.0625, 0.25 and 0.5625,
    // so the very end is the quietest.
    for (std::size_t i = 0; i < frames; ++i) {
        const double x = static_cast<double>(i + 1) / static_cast<double>(frames + 1);
        samples[samples.size() - 1 - i] *= static_cast<float>(x * x);
    }
}

// The correction that removes most aliasing from a jump of the waveform at phase 0.
double PolyBlep(double phase, double step) {
    // Just after the jump the correction climbs from -1 to 0 over one step, and just before it
    // from 0 to 1, so a saw passes through 0 instead of leaping. At step 0.01 and phase 0.005 it
    // is -0.25, which turns a raw saw value of -0.99 into -0.74. The step must stay below half a
    // cycle, or the two zones overlap.
    if (phase < step) {
        const double x = phase / step;
        return x + x - x * x - 1.0;
    }
    if (phase > 1.0 - step) {
        const double x = (phase - 1.0) / step;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

double Wrap(double phase) {
    // Using floor brings negative phases into range too: -0.25 becomes 0.75.
    return phase - std::floor(phase);
}

double StartPhase(std::uint32_t seed) {
    return (Noise(seed).Next() + 1.0f) * 0.5;
}

// A slow pitch wobble that sets in after a delay, as singers and players do.
double Vibrato(double t, double delay, double depth, double rate) {
    if (t < delay) return 1.0;
    // The result multiplies the frequency. The sine may be anywhere in its cycle when the delay
    // ends, so the depth grows from zero over 0.3 seconds to avoid a jump in pitch.
    const double fade_in = std::min(1.0, (t - delay) / 0.3);
    return 1.0 + depth * fade_in * Sine(rate * t);
}

// A struck sound: the signal at each time, over a fixed length with a smooth end.
template <typename Signal>
Samples Struck(double seconds, Signal signal) {
    Samples out(FramesOf(seconds));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<float>(signal(static_cast<double>(i) * kDt));
    }
    FadeTail(out, seconds * 0.2);
    return out;
}

// A held sound: signal(frame, time, envelope level) for as long as the envelope lasts.
template <typename Signal>
Samples Held(const Envelope& envelope, double seconds, Signal signal) {
    Samples out(FramesOf(envelope.Length(seconds)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        out[i] = static_cast<float>(signal(i, t, envelope.At(t, seconds)));
    }
    return out;
}

}  // namespace

double Envelope::At(double t, double held) const {
    const auto holding = [&](double time) {
        if (time < attack) return time / attack;
        const double x = std::min(1.0, (time - attack) / decay);
        return sustain + (1.0 - sustain) * (1.0 - x) * (1.0 - x);
    };
    if (t < held) return holding(t);
    const double x = std::min(1.0, (t - held) / release);
    // The release starts from the level reached when the note was let go, not from the sustain
    // level. With an attack of 0.008 and a note held for 0.004 seconds, it starts at 0.5 and is at
    // 0.125 halfway through.
    return holding(held) * (1.0 - x) * (1.0 - x);
}

void LowPass::SetCutoff(double hz, double resonance) {
    // The tangent grows without bound at half the sample rate, so the cutoff is kept below that.
    // The integrator states are left alone, which lets a voice move the cutoff during a note.
    // Until the first call the coefficients are zero and Process returns silence.
    hz = std::clamp(hz, 10.0, 0.45 * kSampleRate);
    g_ = std::tan(std::numbers::pi * hz / kSampleRate);
    k_ = 1.0 / resonance;
    a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
    a2_ = g_ * a1_;
    a3_ = g_ * a2_;
}

float LowPass::Process(float in) {
    // Solves both integrators for the current sample at once, so the feedback has no delay of one
    // sample. v1 is the band-pass signal and v2 the low-pass one.
    const double v3 = in - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return static_cast<float>(v2);
}

HighPass::HighPass(double hz) {
    const double rc = 1.0 / (kTwoPi * hz);
    // Lies between 0 and 1 and falls as the cutoff rises: about 0.85 at 1200 Hz and 0.50 at 7000
    // Hz.
    coefficient_ = rc / (rc + kDt);
}

float HighPass::Process(float in) {
    last_out_ = static_cast<float>(coefficient_ * (last_out_ + in - last_in_));
    last_in_ = in;
    return last_out_;
}

double Sine(double cycles) {
    constexpr std::size_t kSize = 4096;
    static const auto table = [] {
        // The extra entry repeats the start of the cycle, so index + 1 is valid in the last
        // interval.
        std::array<double, kSize + 1> values{};
        for (std::size_t i = 0; i <= kSize; ++i) {
            values[i] = std::sin(kTwoPi * static_cast<double>(i) / kSize);
        }
        return values;
    }();
    const double position = Wrap(cycles) * kSize;
    // Wrapping a tiny negative number can round to exactly 1, giving position 4096. The limit then
    // picks interval 4095 with a fraction of 1, still inside the table.
    const auto index = std::min(static_cast<std::size_t>(position), kSize - 1);
    const double fraction = position - static_cast<double>(index);
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

float Saw(double phase, double step) {
    return static_cast<float>(2.0 * phase - 1.0 - PolyBlep(phase, step));
}

float Pulse(double phase, double step, double duty) {
    // The ramps of two shifted saws cancel and leave two levels. At a duty of 0.3 they are 1.4 for
    // 30% of the cycle and -0.6 for the rest, which average to zero.
    return Saw(phase, step) - Saw(Wrap(phase + duty), step);
}

Voice Lead() {
    return [](double hz, double seconds, float velocity, std::uint32_t seed) {
        LowPass filter;
        double phase = StartPhase(seed);
        return Held({0.008, 0.18, 0.7, 0.12}, seconds, [&](std::size_t i, double t, double level) {
            const double step = hz * Vibrato(t, 0.15, 0.006, 5.3) * kDt;
            // Setting the cutoff costs a tangent, so it is done every 16 samples, including the
            // first. For 440 Hz it falls from 3480 Hz at full level to 2700 Hz at the sustain
            // level of 0.7.
            if (i % 16 == 0) filter.SetCutoff(hz * 2.0 + 2600.0 * level, 0.8);
            const float osc = 0.6f * Pulse(phase, step, 0.3) + 0.4f * Saw(phase, step);
            phase = Wrap(phase + step);
            return filter.Process(osc) * level * velocity * 0.45;
        });
    };
}

Voice Flute() {
    return [](double hz, double seconds, float velocity, std::uint32_t seed) {
        Noise noise(seed);
        HighPass breath_filter(3000.0);
        double phase = StartPhase(seed);
        return Held({0.07, 0.2, 0.85, 0.35}, seconds, [&](std::size_t, double t, double level) {
            // Whole multiples of a wrapped phase stay continuous, so one phase can serve all three
            // partials.
            const double tone = Sine(phase) + 0.18 * Sine(2.0 * phase) + 0.06 * Sine(3.0 * phase);
            const double breath = 0.05 * breath_filter.Process(noise.Next());
            phase = Wrap(phase + hz * Vibrato(t, 0.2, 0.005, 4.8) * kDt);
            return (tone + breath) * level * velocity * 0.5;
        });
    };
}

Voice Brass() {
    return [](double hz, double seconds, float velocity, std::uint32_t seed) {
        // The filter opens with a bite at each note's start, as a horn's tone does.
        const Envelope bite{0.04, 0.3, 0.35, 0.12};
        LowPass filter;
        double low = StartPhase(seed);
        double high = StartPhase(seed + 1);
        return Held({0.025, 0.2, 0.8, 0.12}, seconds, [&](std::size_t i, double t, double level) {
            if (i % 16 == 0) filter.SetCutoff(hz * 1.5 + 3800.0 * bite.At(t, seconds), 0.9);
            const double vibrato = Vibrato(t, 0.25, 0.004, 5.0);
            // The saws lie 0.25% either side of the note, so at 440 Hz they beat about 2.2 times a
            // second.
            const double step_low = hz * 0.9975 * vibrato * kDt;
            const double step_high = hz * 1.0025 * vibrato * kDt;
            const float osc = 0.5f * (Saw(low, step_low) + Saw(high, step_high));
            low = Wrap(low + step_low);
            high = Wrap(high + step_high);
            return filter.Process(osc) * level * velocity * 0.5;
        });
    };
}

Voice Pad() {
    return [](double hz, double seconds, float velocity, std::uint32_t seed) {
        constexpr double kDetune[] = {0.9942, 1.0, 1.0058};
        // Different seeds spread the starting phases, so the three saws do not all begin at their
        // jump together.
        double phases[] = {StartPhase(seed), StartPhase(seed + 1), StartPhase(seed + 2)};
        LowPass filter;
        filter.SetCutoff(1500.0, 0.6);
        return Held({0.45, 0.6, 0.8, 0.9}, seconds, [&](std::size_t, double, double level) {
            float osc = 0;
            for (int v = 0; v < 3; ++v) {
                const double step = hz * kDetune[v] * kDt;
                osc += Saw(phases[v], step);
                phases[v] = Wrap(phases[v] + step);
            }
            return filter.Process(osc) * level * velocity * 0.2;
        });
    };
}

Voice Bass() {
    return [](double hz, double seconds, float velocity, std::uint32_t) {
        LowPass filter;
        double phase = 0;
        return Held({0.004, 0.25, 0.75, 0.06}, seconds, [&](std::size_t i, double t, double level) {
            const double step = hz * kDt;
            // The pluck: the cutoff starts at 1780 Hz, is near 770 Hz after 0.09 seconds and
            // settles towards 180 Hz.
            if (i % 16 == 0) filter.SetCutoff(180.0 + 1600.0 * std::exp(-t / 0.09), 0.9);
            const float osc = 0.6f * Saw(phase, step) + 0.7f * static_cast<float>(Sine(phase));
            phase = Wrap(phase + step);
            return filter.Process(osc) * level * velocity * 0.6;
        });
    };
}

Voice Bell() {
    return [](double hz, double, float velocity, std::uint32_t) {
        return Struck(1.4, [=](double t) {
            const double index = 1.8 * std::exp(-t / 0.12) + 0.25;
            const double modulator = Sine(2.0 * hz * t);
            const double attack = std::min(1.0, t / 0.002);
            // The index is in radians but Sine counts cycles, hence the division. The index falls
            // from 2.05 towards 0.25, so the tone is brightest when struck.
            return Sine(hz * t + index * modulator / kTwoPi) * attack * std::exp(-t / 0.45) *
                   velocity * 0.35;
        });
    };
}

Voice Kick() {
    return [](double, double, float velocity, std::uint32_t seed) {
        Noise noise(seed);
        double phase = 0;
        return Struck(0.45, [=](double t) mutable {
            const double hz = 45.0 + 95.0 * std::exp(-t / 0.035);
            // The pitch drops from 140 Hz towards 45 Hz, so the phase is summed step by step;
            // multiplying the current frequency by t would give a different sweep.
            phase += hz * kDt;
            const double body = Sine(phase) * std::exp(-t / 0.25);
            const double click = 0.3 * noise.Next() * std::exp(-t / 0.003);
            return (body + click) * velocity * 0.9;
        });
    };
}

Voice Snare() {
    return [](double, double, float velocity, std::uint32_t seed) {
        Noise noise(seed);
        HighPass filter(1200.0);
        return Struck(0.3, [=](double t) mutable {
            const double tone = 0.5 * Sine(185.0 * t) * std::exp(-t / 0.06);
            const double rattle = 0.8 * filter.Process(noise.Next()) * std::exp(-t / 0.11);
            return (tone + rattle) * velocity * 0.6;
        });
    };
}

Voice HiHat(double decay_seconds) {
    return [decay_seconds](double, double, float velocity, std::uint32_t seed) {
        Noise noise(seed);
        HighPass first(7000.0);
        HighPass second(7000.0);
        // Six decay times bring the noise down to about 0.25% of its start, so little is left to
        // cut off.
        return Struck(decay_seconds * 6.0, [=](double t) mutable {
            return second.Process(first.Process(noise.Next())) * std::exp(-t / decay_seconds) *
                   velocity * 1.2;
        });
    };
}

Voice Shaker() {
    return [](double, double, float velocity, std::uint32_t seed) {
        Noise noise(seed);
        HighPass filter(5000.0);
        return Struck(0.2, [=](double t) mutable {
            // Both branches give 1 at 0.03 seconds, so the swell turns into the decay without a
            // step.
            const double swell = t < 0.03 ? t / 0.03 : std::exp(-(t - 0.03) / 0.05);
            return filter.Process(noise.Next()) * swell * velocity;
        });
    };
}

Voice Crash() {
    return [](double, double, float velocity, std::uint32_t seed) {
        Noise noise(seed);
        HighPass filter(4000.0);
        return Struck(2.5, [=](double t) mutable {
            return filter.Process(noise.Next()) * std::exp(-t / 0.6) * velocity * 0.35;
        });
    };
}

Voice Timpani() {
    return [](double hz, double, float velocity, std::uint32_t seed) {
        Noise noise(seed);
        double phase = 0;
        return Struck(2.0, [=](double t) mutable {
            // The phase is left unwrapped because the partial at 1.5 times the pitch would jump
            // half a cycle at each wrap.
            phase += hz * (1.0 + 0.03 * std::exp(-t / 0.05)) * kDt;
            const double tone = Sine(phase) + 0.5 * Sine(1.5 * phase) + 0.25 * Sine(2.0 * phase);
            const double hit = 0.3 * noise.Next() * std::exp(-t / 0.01);
            return (tone * std::exp(-t / 0.5) + hit) * velocity * 0.5;
        });
    };
}

}  // namespace velorin::game_audio
