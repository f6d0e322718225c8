#pragma once

#include <cstdint>

#include "proto/velorin_play.pb.h"
#include "proto/world_parameter.pb.h"

namespace velorin::play {

// What moves of a thing, in quanta (quanta.h). Elements have only a position.
struct Motion {
    std::int64_t position[3] = {0, 0, 0};
    std::int64_t velocity[3] = {0, 0, 0};
    std::int64_t mass = 0;
    std::int64_t radius = 0;
    proto::StatusEnum status = proto::STATUS_UNKNOWN;
};

// What only a character's own client reads, in quanta.
struct OwnMotion {
    std::int64_t normal[3] = {0, 0, 0};
    std::int64_t g_force[3] = {0, 0, 0};
    proto::SpecialStateEnum boost_state = proto::SPECIAL_STATE_WAIT;
    std::int64_t boost_counter = 0;
    double effect_duration = 0.0;
    double cooldown_duration = 0.0;
    // Exact: the client judges death and victory by it.
    double mass = 0.0;
};

// A thing of one tick's world, as the frames of every stream that sees it
// carry it: made once a tick, shared by the streams.
struct TickThing {
    // The same for as long as it is the same thing: an element placed again,
    // or a character made again under its name, is another.
    std::uint64_t identity = 0;
    // What does not change while a stream sees it: the Thing of a frame's
    // `entered`, but for its motion.
    proto::Thing fixed;
    Motion motion;
    OwnMotion own;
};

// An element: the ground with its exact radius and mass, food with its radius.
TickThing ThingOfElement(const proto::Element& element, std::uint64_t identity);
TickThing ThingOfCharacter(const proto::Character& character, std::uint64_t identity);

}  // namespace velorin::play
