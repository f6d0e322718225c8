#pragma once

#include <cmath>
#include <cstdint>

// The precision of the play stream's frames. What moves travels as whole
// numbers of these quanta, fine enough that nothing a player sees or predicts
// changes: a position is off by at most half of 1/256 of a unit (0.002; a
// pixel of the closest view covers about 0.01), a velocity by 0.002 units a
// second (0.00007 units over the 33 ms a snapshot is drawn), a mass or radius
// by 0.0005 (the own characters' masses go exact, as their client judges death
// and victory by them), a direction by a hundred-thousandth. Changes are sent
// against the numbers last sent, so the error never grows.
namespace velorin::play {

inline constexpr double kPositionQuantum = 1.0 / 256;
inline constexpr double kVelocityQuantum = 1.0 / 256;
inline constexpr double kMassQuantum = 1.0 / 1024;
inline constexpr double kRadiusQuantum = 1.0 / 1024;
inline constexpr double kCounterQuantum = 1.0 / 1024;
inline constexpr double kNormalQuantum = 1.0 / 65536;
inline constexpr double kForceQuantum = 1.0 / 256;
inline constexpr double kTimeQuantum = 1e-6;
// A colour channel of [0, 1] in 16 bits.
inline constexpr double kColorSteps = 65535.0;

// The whole number of quanta nearest value. A value beyond what a double holds
// whole (2^52 quanta) is held there; one that is not a number is 0.
inline std::int64_t Quantise(double value, double quantum) {
    constexpr double kMost = 4503599627370496.0;  // 2^52
    const double scaled = value / quantum;
    if (!(scaled == scaled)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::llround(scaled < -kMost  ? -kMost
                                                  : scaled > kMost ? kMost
                                                                   : scaled));
}

inline double Restore(std::int64_t quanta, double quantum) {
    return static_cast<double>(quanta) * quantum;
}

// A colour in 16 bits a channel (red << 32 | green << 16 | blue), each channel
// held within [0, 1] (a colour outside it, or not a number, is not one a
// server sends).
inline std::uint64_t PackColor(double red, double green, double blue) {
    const auto channel = [](double value) {
        const double held = value >= 0.0 ? (value <= 1.0 ? value : 1.0) : 0.0;
        return static_cast<std::uint64_t>(std::lround(held * kColorSteps));
    };
    return channel(red) << 32 | channel(green) << 16 | channel(blue);
}

inline double ColorChannel(std::uint64_t rgb, int shift) {
    return static_cast<double>((rgb >> shift) & 0xffff) / kColorSteps;
}

}  // namespace velorin::play
