#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The instruments of the game's music: each renders one note into mono samples,
// release tail included.
namespace velorin::game_audio {

inline constexpr int kSampleRate = 44100;

using Samples = std::vector<float>;

// Renders a note of the given frequency and held length (seconds) at a loudness
// of 0 to 1; seed makes the noise and phases of each note its own but repeatable.
using Voice = std::function<Samples(double hz, double seconds, float velocity, std::uint32_t seed)>;

// A repeatable noise source (xorshift), uniform in [-1, 1).
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 0x9e3779b9u) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
    }

  private:
    std::uint32_t state_;
};

// Attack, decay to the sustain level while held, then release; times in seconds.
struct Envelope {
    double attack = 0.01;
    double decay = 0.1;
    double sustain = 0.8;
    double release = 0.1;

    double At(double t, double held) const;
    double Length(double held) const { return held + release; }
};

// A trapezoidal-integrator state-variable low-pass filter; cutoff may change per sample.
class LowPass {
  public:
    void SetCutoff(double hz, double resonance = 0.7);
    float Process(float in);

  private:
    double g_ = 0, k_ = 1.4, a1_ = 0, a2_ = 0, a3_ = 0;
    double ic1_ = 0, ic2_ = 0;
};

// A first-order high-pass filter.
class HighPass {
  public:
    explicit HighPass(double hz);
    float Process(float in);

  private:
    double coefficient_;
    float last_in_ = 0, last_out_ = 0;
};

// sin(2 pi cycles) from a table, about twice as fast as std::sin
// and within 1e-6 of it: the voices need millions of sines per tune.
double Sine(double cycles);

// Band-limited sawtooth of phase in [0, 1) advancing by step per sample.
float Saw(double phase, double step);
// Band-limited pulse with the given duty cycle.
float Pulse(double phase, double step, double duty);

// The instruments.
Voice Lead();   // a warm pulse lead with delayed vibrato
Voice Flute();  // a soft, breathy sine lead
Voice Brass();  // detuned saws whose filter opens on each note
Voice Pad();    // slow, detuned saw chords
Voice Bass();   // a plucked, filtered saw with a sine below
Voice Bell();   // a frequency-modulated bell for arpeggios
Voice Kick();
Voice Snare();
Voice HiHat(double decay_seconds);
Voice Shaker();
Voice Crash();
Voice Timpani();

}  // namespace velorin::game_audio
