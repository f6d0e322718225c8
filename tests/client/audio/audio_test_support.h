#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velorin::test {

// Sets (or, given nullopt, removes) an environment variable and restores its
// previous state on destruction.
class ScopedEnvironmentVariable {
  public:
    ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Writes a mono 16-bit 22050 Hz WAV file holding a sine tone.
void WriteToneWav(const std::filesystem::path& path, double seconds, double hz);

// The length in seconds of the music SDL_mixer plays, 0 when none plays. Tests
// give their musics different lengths to tell them apart.
double PlayingLength();

// Root mean square of 16-bit samples, relative to full scale (1 is a full-scale square).
double Rms(const std::vector<std::int16_t>& samples);

}  // namespace velorin::test
