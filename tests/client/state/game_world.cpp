/*
 * Builds the messages the scripted server sends: the rules in answer to a ping, a small world and
 * the player's character. Each call returns a fresh message, so a test may change its own.
 */
#include "tests/client/state/game_world.h"

#include <tuple>

#include "rules/vector_math.h"
#include "tests/client/client_test_util.h"

namespace velorin::test {

proto::PingResponse PingAnswer(bool with_colours) {
    proto::PingResponse answer;
    answer.set_value(kPingValue);
    answer.set_time(100.0);
    proto::PlayerParameter& rules = *answer.mutable_player_parameter();
    rules.set_victory_size(kVictorySize);
    rules.set_friction(0.1);
    rules.set_horizontal_speed(5.0);
    rules.set_vertical_speed(5.0);
    rules.set_boost_speed(10.0);
    if (with_colours) {
        // Without this loop the rules name no colour at all.
        for (const auto& [name, r, g, b] :
             {std::tuple{"Red", 1.0, 0.0, 0.0}, std::tuple{"Blue", 0.0, 0.0, 1.0}}) {
            proto::ColorParameter& colour = *rules.add_color_parameters();
            colour.set_name(name);
            *colour.mutable_color() = MakeVector3(r, g, b);
        }
    }
    return answer;
}

std::vector<proto::Element> Ground() {
    proto::Element earth = MakeElement("earth", MakeVector3(0, 0, 0));
    earth.set_type_enum(proto::TYPE_GROUND);
    // The surface lies 100 from the centre, so berries at height 100.5 sit just above it.
    earth.mutable_physic()->set_radius(100.0);
    return {earth, MakeElement("berry", MakeVector3(3, 100.5, 0)),
            MakeElement("plum", MakeVector3(-3, 100.5, 0)),
            MakeElement("far", MakeVector3(0, -100.5, 0))};
}

// The tests find the player's reports by this name, "me".
proto::Character Me(double mass) {
    return MakeCharacter("me", mass, MakeVector3(0, 101, 0));
}

}  // namespace velorin::test
