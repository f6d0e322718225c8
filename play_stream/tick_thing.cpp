/*
 * Turns the world's elements and characters into the quantised TickThing that the streams'
 * encoders compare from frame to frame. What stays the same goes into fixed, what moves into
 * motion, and what only the owner reads into own; fields that do not apply keep their defaults.
 */
#include "play_stream/tick_thing.h"

#include "play_stream/quanta.h"

namespace velorin::play {

namespace {

void QuantiseVector(const proto::Vector3& v, double quantum, std::int64_t (&out)[3]) {
    out[0] = Quantise(v.x(), quantum);
    out[1] = Quantise(v.y(), quantum);
    out[2] = Quantise(v.z(), quantum);
}

// x, y and z are red, green and blue: (1, 0.5, 0) packs as 65535, 32768 and 0. The call is
// qualified because this function's own name hides the three-number PackColor in here.
std::uint64_t PackColor(const proto::Vector3& color) {
    return velorin::play::PackColor(color.x(), color.y(), color.z());
}

}  // namespace

TickThing ThingOfElement(const proto::Element& element, std::uint64_t identity) {
    TickThing thing;
    thing.identity = identity;
    thing.fixed.set_name(element.name());
    thing.fixed.set_rgb(PackColor(element.color()));
    thing.fixed.set_type_enum(element.type_enum());
    // Clients read the mass only of the ground, for its gravity; its radius
    // goes whole, as their prediction collides with it.
    if (element.type_enum() == proto::TYPE_GROUND) {
        thing.fixed.set_radius(element.physic().radius());
        thing.fixed.set_mass(element.physic().mass());
    } else {
        // In whole quanta, unlike the ground's radius: 0.5 becomes 512.
        thing.fixed.set_food_radius(Quantise(element.physic().radius(), kRadiusQuantum));
    }
    QuantiseVector(element.physic().position(), kPositionQuantum, thing.motion.position);
    return thing;
}

// own is filled for every character, as the thing is shared by streams; the encoder writes it only
// where the sight is kOwn. The mass is kept twice: 10.0003 becomes 10240 quanta in motion, which
// restores as 10.0, and stays exact in own.
TickThing ThingOfCharacter(const proto::Character& character, std::uint64_t identity) {
    TickThing thing;
    thing.identity = identity;
    thing.fixed.set_name(character.name());
    thing.fixed.set_rgb(PackColor(character.color()));
    thing.fixed.set_character(true);
    thing.fixed.set_character_type(character.character_type());
    const proto::Physic& physic = character.physic();
    QuantiseVector(physic.position(), kPositionQuantum, thing.motion.position);
    QuantiseVector(physic.position_dt(), kVelocityQuantum, thing.motion.velocity);
    thing.motion.mass = Quantise(physic.mass(), kMassQuantum);
    thing.motion.radius = Quantise(physic.radius(), kRadiusQuantum);
    thing.motion.status = character.status_enum();
    QuantiseVector(character.normal(), kNormalQuantum, thing.own.normal);
    QuantiseVector(character.g_force(), kForceQuantum, thing.own.g_force);
    const proto::SpecialEffectParameter& boost = character.special_effect_boost();
    thing.own.boost_state = boost.special_state_enum();
    thing.own.boost_counter = Quantise(boost.counter(), kCounterQuantum);
    thing.own.effect_duration = boost.effect_duration();
    thing.own.cooldown_duration = boost.cooldown_duration();
    thing.own.mass = physic.mass();
    return thing;
}

}  // namespace velorin::play
