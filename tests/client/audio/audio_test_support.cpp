/*
 * Makes the inputs of the audio tests and measures what comes out: sine tones written as WAV
 * files, environment variables held for one scope, the playing music's duration and the loudness
 * of samples. The environment and the mixer belong to the whole process, so tests using them must
 * not overlap.
 */
#include "tests/client/audio/audio_test_support.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include <SDL_mixer.h>

namespace velorin::test {

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name,
                                                     const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // Copied before the change, as setenv may invalidate getenv's pointer. Stays empty if the
    // variable was unset, which differs from set to "".
    if (const char* previous = std::getenv(name_.c_str())) previous_ = previous;
    if (value) {
        setenv(name_.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    if (previous_) {
        setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

void WriteToneWav(const std::filesystem::path& path, double seconds, double hz) {
    constexpr std::uint32_t kRate = 22050;
    const auto frames = static_cast<std::uint32_t>(std::lround(seconds * kRate));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    out.write("RIFF", 4);
    // Bytes after this field: 36 of header plus the samples. A 0.2 s tone has 4410 frames, so 8820
    // data bytes and 8856 here.
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);         // format chunk size
    u16(1);          // PCM
    u16(1);          // mono
    u32(kRate);      // frames per second
    u32(kRate * 2);  // bytes per second
    u16(2);          // bytes per frame
    u16(16);         // bits per sample
    out.write("data", 4);
    u32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double value = 0.5 * std::sin(2.0 * std::numbers::pi * hz * i / kRate);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767))));
    }
    if (!out) throw std::runtime_error("could not write " + path.string());
}

double PlayingLength() {
    const double length = Mix_MusicDuration(nullptr);
    return length < 0 ? 0.0 : length;
}

double Rms(const std::vector<std::int16_t>& samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    // Squared as double: two squares of -32768 already overflow a 32-bit int.
    for (const auto sample : samples) sum += static_cast<double>(sample) * sample;
    return std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0;
}

}  // namespace velorin::test
