#pragma once

#include <cstdint>
#include <vector>

#include "proto/velorin_service.pb.h"

namespace velorin::test {

// The scripted server's game, shared by the tests that play the whole client.
constexpr std::int32_t kPingValue = 45323;
constexpr double kVictorySize = 20.0;

// The server's answer to a ping: the rules, with the colours "Red" and "Blue"
// unless with_colours is false.
proto::PingResponse PingAnswer(bool with_colours = true);

// The earth (radius 100 at the centre), two berries beside the player and one
// on the far side.
std::vector<proto::Element> Ground();

// The player's character "me", standing on the earth.
proto::Character Me(double mass);

}  // namespace velorin::test
