/*
 * Keeps a client-side picture of a world that arrives as numbered frames of changes. Apply checks
 * a frame against the things held, then folds it into running totals kept in quanta; Fill turns
 * those totals into the elements and characters of an UpdateResponse. Frames must be applied in
 * order without gaps, since each one holds differences from the state left by the one before. Fill
 * changes nothing in the decoder, so it can be called after any number of frames.
 */
#include "play_stream/frame_decoder.h"

#include <set>

#include <fmt/core.h>

#include "play_stream/quanta.h"

namespace velorin::play {

namespace {

void SetColor(std::uint64_t rgb, proto::Vector3& color) {
    color.set_x(ColorChannel(rgb, 32));
    color.set_y(ColorChannel(rgb, 16));
    color.set_z(ColorChannel(rgb, 0));
}

// Numbers are differences in quanta, so a field left out reads as 0 and changes nothing: a
// position of 100 followed by changes of 5 and none stays at 105. Summing quanta and scaling only
// on output keeps rounding errors from building up. The status is a replacement, not a sum, so its
// presence has to be tested.
void Add(Motion& motion, const proto::Motion& change) {
    motion.position[0] += change.x();
    motion.position[1] += change.y();
    motion.position[2] += change.z();
    motion.velocity[0] += change.vx();
    motion.velocity[1] += change.vy();
    motion.velocity[2] += change.vz();
    motion.mass += change.mass();
    motion.radius += change.radius();
    if (change.has_status()) {
        motion.status = change.status();
    }
}

// Mixes two kinds of field: the vectors and the boost counter are differences to add, while the
// state, durations and mass replace the stored value when present.
void Add(OwnMotion& own, const proto::Own& change) {
    own.normal[0] += change.normal_x();
    own.normal[1] += change.normal_y();
    own.normal[2] += change.normal_z();
    own.g_force[0] += change.g_force_x();
    own.g_force[1] += change.g_force_y();
    own.g_force[2] += change.g_force_z();
    own.boost_counter += change.boost_counter();
    if (change.has_boost_state()) {
        own.boost_state = change.boost_state();
    }
    if (change.has_effect_duration()) {
        own.effect_duration = change.effect_duration();
    }
    if (change.has_cooldown_duration()) {
        own.cooldown_duration = change.cooldown_duration();
    }
    if (change.has_mass()) {
        own.mass = change.mass();
    }
}

void SetVector(const std::int64_t (&quanta)[3], double quantum, proto::Vector3& out) {
    out.set_x(Restore(quanta[0], quantum));
    out.set_y(Restore(quanta[1], quantum));
    out.set_z(Restore(quanta[2], quantum));
}

}  // namespace

// Returns the reason for a refusal, or nullopt once the frame is applied. A refused frame leaves
// the decoder exactly as it was.
std::optional<std::string> FrameDecoder::Apply(const proto::PlayDown& frame) {
    if (frame.frame() != frame_ + 1) {
        return fmt::format("frame {} after frame {}", frame.frame(), frame_);
    }
    // Checked whole before anything changes.
    std::set<std::uint32_t> removed;
    for (const std::uint32_t id : frame.removed()) {
        // The failed insert catches an id listed twice, which would otherwise be counted twice in
        // the size check below.
        if (!things_.contains(id) || !removed.insert(id).second) {
            return fmt::format("removes thing {}, which it does not hold", id);
        }
    }
    std::set<std::uint32_t> entered;
    for (const proto::Thing& thing : frame.entered()) {
        const std::uint32_t id = thing.motion().id();
        // An id may enter if the same frame also removes it, which replaces the thing. Id 0 is
        // refused, as it is also what an unset id reads as.
        if (id == 0 || (things_.contains(id) && !removed.contains(id)) ||
            !entered.insert(id).second) {
            return fmt::format("thing {} enters while it is held", id);
        }
    }
    // The subtraction cannot wrap below zero, because every removed id was found in things_ and is
    // counted once. Holding 10, removing 2 and entering 3 gives 11.
    if (things_.size() - removed.size() + entered.size() > kMostThings) {
        return fmt::format("more than {} things", kMostThings);
    }
    const auto held_after = [&](std::uint32_t id) {
        return entered.contains(id) || (things_.contains(id) && !removed.contains(id));
    };
    for (const proto::Motion& motion : frame.moved()) {
        // A thing that enters brings its motion along, so a separate move in the same frame is
        // refused. Own parts, checked next, may accompany an entry.
        if (!held_after(motion.id()) || entered.contains(motion.id())) {
            return fmt::format("moves thing {}, which it does not hold", motion.id());
        }
    }
    for (const proto::Own& own : frame.own()) {
        if (!held_after(own.id())) {
            return fmt::format("tells own parts of thing {}, which it does not hold", own.id());
        }
    }

    frame_ = frame.frame();
    time_ += frame.time();
    // The rank travels one higher than its value so that 0 can mean unchanged: 1 sets rank 0, 4
    // sets rank 3.
    if (frame.rank() != 0) {
        rank_ = static_cast<int>(frame.rank() - 1);
    }
    // Removals go before entries: a replaced id then gets a new Known, instead of adding its
    // motion to the old thing's totals.
    for (const std::uint32_t id : frame.removed()) {
        things_.erase(id);
    }
    for (const proto::Thing& thing : frame.entered()) {
        Known& known = things_[thing.motion().id()];
        known.fixed = thing;
        // The running totals live in known.motion; a copy kept here would go stale with the next
        // move.
        known.fixed.clear_motion();
        Add(known.motion, thing.motion());
    }
    for (const proto::Motion& motion : frame.moved()) {
        // The checks above guarantee that at() finds the id, here and for the own parts.
        Add(things_.at(motion.id()).motion, motion);
    }
    for (const proto::Own& own : frame.own()) {
        Known& known = things_.at(own.id());
        known.own_known = true;
        Add(known.own, own);
    }
    return std::nullopt;
}

void FrameDecoder::FillElement(const Known& known, proto::Element& element) const {
    element.set_name(known.fixed.name());
    SetColor(known.fixed.rgb(), *element.mutable_color());
    element.set_type_enum(known.fixed.type_enum());
    proto::Physic& physic = *element.mutable_physic();
    // Ground carries its radius as a plain value, other elements as a count of radius quanta.
    physic.set_radius(known.fixed.type_enum() == proto::TYPE_GROUND
                          ? known.fixed.radius()
                          : Restore(known.fixed.food_radius(), kRadiusQuantum));
    physic.set_mass(known.fixed.mass());
    SetVector(known.motion.position, kPositionQuantum, *physic.mutable_position());
}

void FrameDecoder::FillCharacter(const Known& known, proto::Character& character) const {
    character.set_name(known.fixed.name());
    SetColor(known.fixed.rgb(), *character.mutable_color());
    character.set_character_type(known.fixed.character_type());
    proto::Physic& physic = *character.mutable_physic();
    SetVector(known.motion.position, kPositionQuantum, *physic.mutable_position());
    SetVector(known.motion.velocity, kVelocityQuantum, *physic.mutable_position_dt());
    physic.set_mass(Restore(known.motion.mass, kMassQuantum));
    physic.set_radius(Restore(known.motion.radius, kRadiusQuantum));
    character.set_status_enum(known.motion.status);
    if (known.own_known) {
        // Replaces the mass restored from quanta above, so this block has to come after it.
        physic.set_mass(known.own.mass);
        SetVector(known.own.normal, kNormalQuantum, *character.mutable_normal());
        SetVector(known.own.g_force, kForceQuantum, *character.mutable_g_force());
        proto::SpecialEffectParameter& boost = *character.mutable_special_effect_boost();
        boost.set_special_state_enum(known.own.boost_state);
        boost.set_counter(Restore(known.own.boost_counter, kCounterQuantum));
        boost.set_effect_duration(known.own.effect_duration);
        boost.set_cooldown_duration(known.own.cooldown_duration);
    }
}

void FrameDecoder::Fill(proto::UpdateResponse& world) const {
    int elements = 0;
    int characters = 0;
    // Reuses the messages world holds: cleared, filled again.
    const auto next_element = [&]() -> proto::Element& {
        if (elements < world.elements_size()) {
            proto::Element& element = *world.mutable_elements(elements++);
            element.Clear();
            return element;
        }
        ++elements;
        return *world.add_elements();
    };
    const auto next_character = [&]() -> proto::Character& {
        if (characters < world.characters_size()) {
            proto::Character& character = *world.mutable_characters(characters++);
            // Without clearing, a reused message could keep the normal, force and boost of another
            // character, as those are written only when own parts are known.
            character.Clear();
            return character;
        }
        ++characters;
        return *world.add_characters();
    };
    // Two passes over the same things put ground elements after all the others.
    for (const bool ground : {false, true}) {
        for (const auto& [id, known] : things_) {
            if (!known.fixed.character() &&
                (known.fixed.type_enum() == proto::TYPE_GROUND) == ground) {
                FillElement(known, next_element());
            }
        }
    }
    for (const auto& [id, known] : things_) {
        if (known.fixed.character()) {
            FillCharacter(known, next_character());
        }
    }
    // Drops what is left from a longer earlier fill: with 5 elements present and 3 written, it
    // deletes 2 starting at index 3.
    world.mutable_elements()->DeleteSubrange(elements, world.elements_size() - elements);
    world.mutable_characters()->DeleteSubrange(characters, world.characters_size() - characters);
    world.set_time(Restore(time_, kTimeQuantum));
    world.set_player_rank(rank_);
}

}  // namespace velorin::play
