#pragma once

#include <cstddef>

#include "proto/vector_math.pb.h"

namespace velorin::server {

// What a player's client shows of the world, and so what its update stream
// must carry. The client draws the spheres whose direction from the world's
// centre (the origin) lies within kDrawnCosine of its own character's, lists
// as nearby the characters within kNearbyCosine, and touches only what is
// under its own sphere. What it draws is all it can see: from the highest
// camera the horizon lies beyond the drawn cap, so the camera's distance and
// field of view allow no tighter cap.
inline constexpr double kDrawnCosine = 0.8;
inline constexpr double kNearbyCosine = 0.7;
// How far the client's own character may be ahead of the server's copy the cap
// is centred on, in seconds at the world's max_speed: a report travels to the
// server and the next snapshot back (a round trip of up to 200 ms), and the
// snapshot is drawn until the next one comes, a tick later.
inline constexpr double kLeadSeconds = 0.25;
// The leaderboard's length: these heaviest living characters go to everyone.
inline constexpr std::size_t kLeaders = 10;

// The caps around one character: the cosines of the angles, seen from the
// world's centre, within which food and characters are sent.
struct ViewCap {
    // The character's direction from the world's centre.
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double food_cosine = 1.0;
    double character_cosine = 1.0;

    // The cosine of the angle between this direction and the unit vector d.
    double Cosine(const double (&d)[3]) const { return x * d[0] + y * d[1] + z * d[2]; }
};

// The caps around a character at position in a world whose fastest plausible
// speed is max_speed: the client's caps widened by the angle a character at that
// distance from the centre covers in kLeadSeconds. A character at the centre
// has no direction: its cap is the whole world.
ViewCap CapAround(const proto::Vector3& position, double max_speed);

// The unit vector from the world's centre to position, as the client computes
// it (not a number at the centre itself).
void DirectionOf(const proto::Vector3& position, double (&direction)[3]);

}  // namespace velorin::server
