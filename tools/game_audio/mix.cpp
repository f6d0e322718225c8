/*
 * Each note is rendered into dry and send buffers exactly one loop long, then the reverb and the
 * echo run over the sends and the sum is scaled to one peak. Treating those buffers as circles
 * removes the seam: a sound that passes the last frame carries on at frame 0, and each effect gets
 * a first lap just to fill its delay lines. The effects keep state from sample to sample, so every
 * loop builds its own and feeds them strictly in order.
 */
#include "tools/game_audio/mix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace velorin::game_audio {

namespace {

// A feedback delay line with a damped feedback path: the comb of a room reverb.
class Comb {
  public:
    explicit Comb(std::size_t length) : buffer_(length, 0.0f) {}
    // Reading the slot before overwriting it makes the delay exactly buffer_.size() samples, so
    // the length must not be zero. The damping filter does not amplify, so the tail dies away
    // while feedback stays below 1 and damping lies in [0, 1).
    float Process(float in, float feedback, float damping) {
        const float out = buffer_[index_];
        filtered_ = out * (1.0f - damping) + filtered_ * damping;
        buffer_[index_] = in + filtered_ * feedback;
        index_ = (index_ + 1) % buffer_.size();
        return out;
    }

  private:
    Samples buffer_;
    std::size_t index_ = 0;
    float filtered_ = 0;
};

// Smears echoes into a dense tail.
class AllPass {
  public:
    explicit AllPass(std::size_t length) : buffer_(length, 0.0f) {}
    float Process(float in) {
        const float delayed = buffer_[index_];
        buffer_[index_] = in + delayed * 0.5f;
        index_ = (index_ + 1) % buffer_.size();
        return delayed - in;
    }

  private:
    Samples buffer_;
    std::size_t index_ = 0;
};

// A small hall: parallel combs into serial all-passes, with slightly different
// lengths on the right for width.
class Reverb {
  public:
    Reverb() {
        // The lengths all differ so that the combs' echoes seldom coincide, which would ring at a
        // pitch.
        constexpr std::array<std::size_t, 8> kCombs = {1116, 1188, 1277, 1356,
                                                       1422, 1491, 1557, 1617};
        constexpr std::array<std::size_t, 4> kAllPasses = {556, 441, 341, 225};
        constexpr std::size_t kSpread = 23;
        for (const auto length : kCombs) {
            left_combs_.emplace_back(length);
            right_combs_.emplace_back(length + kSpread);
        }
        for (const auto length : kAllPasses) {
            left_passes_.emplace_back(length);
            right_passes_.emplace_back(length + kSpread);
        }
    }

    void Process(float in, float& left, float& right) {
        constexpr float kFeedback = 0.84f;
        constexpr float kDamping = 0.25f;
        left = 0;
        right = 0;
        for (auto& comb : left_combs_) left += comb.Process(in, kFeedback, kDamping);
        for (auto& comb : right_combs_) right += comb.Process(in, kFeedback, kDamping);
        // The passes form a chain, each fed the one before, whereas the combs all hear the same
        // input and are summed.
        for (auto& pass : left_passes_) left = pass.Process(left);
        for (auto& pass : right_passes_) right = pass.Process(right);
    }

  private:
    std::vector<Comb> left_combs_, right_combs_;
    std::vector<AllPass> left_passes_, right_passes_;
};

// Echoes that bounce between left and right.
class PingPong {
  public:
    explicit PingPong(std::size_t delay) : left_(delay, 0.0f), right_(delay, 0.0f) {}

    void Process(float in, float& left, float& right) {
        constexpr float kFeedback = 0.4f;
        // Both slots are read before either is written, because each side feeds the other. An
        // impulse of 1 comes back on the left at 1 after one delay, on the right at 0.4 after two
        // and on the left at 0.16 after three.
        left = left_[index_];
        right = right_[index_];
        left_[index_] = in + right * kFeedback;
        right_[index_] = left * kFeedback;
        index_ = (index_ + 1) % left_.size();
    }

  private:
    Samples left_, right_;
    std::size_t index_ = 0;
};

// Runs an effect from a mono send over the loop twice and adds the second lap
// to out: the tails of the loop's end then sound at its start.
template <typename Effect>
void AddLooped(Effect& effect, const Samples& send, Stereo& out) {
    const std::size_t frames = send.size();
    for (std::size_t lap = 0; lap < 2; ++lap) {
        for (std::size_t i = 0; i < frames; ++i) {
            float left = 0, right = 0;
            effect.Process(send[i], left, right);
            // The first lap's output is dropped; it only charges the effect, whose state must not
            // be reset between the laps.
            if (lap == 1) {
                out.left[i] += left;
                out.right[i] += right;
            }
        }
    }
}

}  // namespace

std::size_t LoopFrames(const Song& song) {
    const double frames = song.beats * 60.0 / song.bpm * kSampleRate;
    // The tolerance absorbs floating-point error in the division. For example, 16 beats at 120 bpm
    // last 8 seconds, giving 8 * kSampleRate frames.
    if (std::abs(frames - std::round(frames)) > 1e-6 || frames < 1) {
        throw std::runtime_error("a loop of " + std::to_string(song.beats) + " beats at " +
                                 std::to_string(song.bpm) + " bpm is not a whole number of frames");
    }
    return static_cast<std::size_t>(std::llround(frames));
}

Stereo RenderLoop(const Song& song, float peak) {
    const std::size_t frames = LoopFrames(song);
    const double frames_per_beat = static_cast<double>(frames) / song.beats;
    Stereo out{Samples(frames, 0.0f), Samples(frames, 0.0f)};
    Samples reverb_send(frames, 0.0f), echo_send(frames, 0.0f);

    std::uint32_t seed = 1;
    for (const auto& track : song.tracks) {
        // Constant-power panning.
        const double angle = (track.pan + 1.0) * std::numbers::pi / 4.0;
        // Pan -1 gives angle 0 and only the left; pan 0 gives about 0.707 of the gain on both
        // sides, so the squares still add up to the gain squared.
        const auto left_gain = static_cast<float>(std::cos(angle) * track.gain);
        const auto right_gain = static_cast<float>(std::sin(angle) * track.gain);
        for (const auto& note : track.notes) {
            if (note.start < 0 || note.start >= song.beats) {
                throw std::runtime_error("a note starts at beat " + std::to_string(note.start) +
                                         ", outside a loop of " + std::to_string(song.beats));
            }
            // Every note gets its own seed, counted in track and note order, so reordering tracks
            // or notes changes the seeds passed to the voices.
            const Samples sound = track.voice(PitchToHz(note.pitch), note.length * 60.0 / song.bpm,
                                              note.velocity, ++seed);
            std::size_t at = static_cast<std::size_t>(std::llround(note.start * frames_per_beat));
            for (std::size_t i = 0; i < sound.size(); ++i, ++at) {
                // This check must precede the writes: a start just short of the loop's end can
                // round up to frames itself. A sound longer than the loop wraps repeatedly and
                // adds onto itself.
                if (at == frames) at = 0;
                out.left[at] += sound[i] * left_gain;
                out.right[at] += sound[i] * right_gain;
                // The sends are taken before panning, so a track's pan does not move its reverb or
                // echo.
                reverb_send[at] += sound[i] * track.gain * track.reverb;
                echo_send[at] += sound[i] * track.gain * track.echo;
            }
        }
    }

    Reverb reverb;
    Stereo wet{Samples(frames, 0.0f), Samples(frames, 0.0f)};
    AddLooped(reverb, reverb_send, wet);
    const auto echo_delay = static_cast<std::size_t>(std::llround(0.75 * frames_per_beat));
    PingPong echo(echo_delay);
    AddLooped(echo, echo_send, wet);
    for (std::size_t i = 0; i < frames; ++i) {
        out.left[i] += 0.3f * wet.left[i];
        out.right[i] += 0.3f * wet.right[i];
    }
    // Both channels go in one call to share a single factor, which keeps the stereo balance.
    Normalize({&out.left, &out.right}, peak);
    return out;
}

void Normalize(std::vector<Samples*> channels, float peak) {
    float largest = 0;
    for (const auto* channel : channels) {
        for (const float sample : *channel) largest = std::max(largest, std::abs(sample));
    }
    // Silence has no peak to scale and would divide by zero.
    if (largest == 0) return;
    for (auto* channel : channels) {
        for (float& sample : *channel) sample *= peak / largest;
    }
}

}  // namespace velorin::game_audio
