#pragma once

#include <cmath>
#include <numbers>

#include <glm/vec3.hpp>

namespace vessa::example {

// The example sky panorama as a function of direction: blue above the horizon
// fading to white, brown ground below, a sun, and a darker meridian every 30
// degrees. Latitude runs from -pi/2 (down) to pi/2 (up); longitude is
// atan2(z, x), from -pi to pi.
inline constexpr float kSunLatitude = 0.35f;
inline constexpr float kSunLongitude = 0.6f;
inline constexpr float kSunCosine = 0.9995f;
inline constexpr float kMeridianWidth = 0.004f;

inline float SunCosine(float latitude, float longitude) {
    return std::sin(latitude) * std::sin(kSunLatitude) +
           std::cos(latitude) * std::cos(kSunLatitude) * std::cos(longitude - kSunLongitude);
}

// Distance in radians, along the longitude, to the nearest meridian line.
inline float MeridianDistance(float longitude) {
    const float pi = std::numbers::pi_v<float>;
    const float spacing = pi / 6;
    const float offset = std::fmod(longitude + pi, spacing);
    return std::fmin(offset, spacing - offset);
}

inline glm::vec3 ExamplePanoramaColor(float latitude, float longitude) {
    const float pi = std::numbers::pi_v<float>;
    glm::vec3 color;
    if (latitude >= 0) {
        const float t = std::pow(1 - latitude / (pi / 2), 3.0f);
        color = {0.20f + 0.75f * t, 0.40f + 0.55f * t, 0.85f + 0.13f * t};
    } else {
        const float t = -latitude / (pi / 2);
        color = {0.45f - 0.25f * t, 0.33f - 0.18f * t, 0.20f - 0.10f * t};
    }
    if (SunCosine(latitude, longitude) > kSunCosine) color = {1.0f, 1.0f, 0.85f};
    const float offset = std::fmod(longitude + pi, pi / 6);
    if (offset < kMeridianWidth) color *= 0.8f;
    return color;
}

}  // namespace vessa::example
