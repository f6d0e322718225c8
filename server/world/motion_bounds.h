#pragma once

#include <vector>

#include "proto/world_parameter.pb.h"
#include "server/world/world_file.pb.h"

namespace velorin::server {

// Where a body is with respect to the ground.
struct GroundPlace {
    // From the body's surface to the nearest ground surface.
    double height = 0.0;
    // Away from that surface.
    proto::Vector3 up;
    // The ground's pull on a unit mass there (0 on massless ground), and the
    // way up it gives (up itself without a pull): the client walks across
    // this up, so on a slope its walk leaves the surface.
    double gravity = 0.0;
    proto::Vector3 gravity_up;
    // Radius of the largest ground element, whose curve a long jump follows.
    double planet_radius = 0.0;
};

GroundPlace PlaceAboveGround(const proto::Vector3& position, double radius,
                             const std::vector<proto::Element>& ground);

// What the game's own motion lets a character do, each bound with the world's
// motion_tolerance already in it. On massless ground nothing brings a body
// down, so height, time in the air and speed in the air are unbounded there.
struct MotionLimits {
    // Along the ground: a walk, or a boost. The game's client boosts for as
    // long as the boost input is held, at any state of the server's boost
    // (whose state only says when the penalty is paid), and its reports carry
    // the boost state it last took from the server: any report may boost.
    double ground_speed = 0.0;
    // Away from the ground: a jump.
    double takeoff_speed = 0.0;
    // Above the ground: a jump's top (with the ground's curve under a long
    // jump), or the height the server dropped the character from.
    double height = 0.0;
    // Seconds in the air: up to that height and down again, and a report's way.
    double air_time = 0.0;
    double gravity = 0.0;

    // The fastest a body in the air may be at that height: the speed of a
    // take-off with what it gained falling from the highest point.
    double SpeedAt(double height_now) const;
};

// placed_height: how high the server placed a character that has not landed
// since (0 once it has).
MotionLimits LimitsFor(const proto::PlayerParameter& player, const ServerRules& rules,
                       double placed_height, const GroundPlace& place);

}  // namespace velorin::server
