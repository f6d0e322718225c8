/*
 * Turns the list of things a player sees into a frame of differences. Encode keeps in sent_, per
 * identity, the quantised state the client was last given, and splits the list into what left,
 * what stayed and what is new; Move and Enter write the last two. Both go through WriteMotion and
 * WriteOwn, which set only the fields that need sending and tell whether there were any. What is
 * written must also be stored in sent_, since the next difference is taken from there.
 */
#include "play_stream/frame_encoder.h"

#include <algorithm>
#include <cstdlib>

#include "play_stream/quanta.h"

namespace velorin::play {

namespace {

// Writes the change from before to now into out (absolute values when before
// is all zero); false when nothing changed. A far thing moves only by large
// steps and has no velocity.
bool WriteMotion(const Motion& before, Motion& now, bool far, bool character, bool entering,
                 proto::Motion& out) {
    bool changed = false;
    const auto put = [&changed](std::int64_t difference, auto setter) {
        if (difference != 0) {
            setter(difference);
            changed = true;
        }
    };
    // now is changed to what the client will really hold, because the caller keeps it as the next
    // before. A position held back stays measured from the last one sent, so slow drift adds up
    // until it goes: sent 1000 and now 2280 is a step of 1280, not over kFarDrift, and is held; at
    // 2281 the step of 1281 is sent, along with the other axes.
    if (far && !entering) {
        bool drifted = false;
        for (int axis = 0; axis < 3; ++axis) {
            drifted |=
                std::llabs(now.position[axis] - before.position[axis]) > FrameEncoder::kFarDrift;
        }
        if (!drifted) {
            std::copy(std::begin(before.position), std::end(before.position),
                      std::begin(now.position));
        }
        // The mass alone decides for the radius too: 127 quanta off keeps both as sent, 128 lets
        // both through.
        if (std::llabs(now.mass - before.mass) < FrameEncoder::kFarMassStep) {
            now.mass = before.mass;
            now.radius = before.radius;
        }
        now.status = before.status;
    }
    // Zeroed rather than left out: a thing that turns far has its last velocity taken back to 0
    // once, and when it is in view again its full velocity is the difference from 0.
    if (far) {
        std::fill(std::begin(now.velocity), std::end(now.velocity), 0);
    }
    put(now.position[0] - before.position[0], [&](std::int64_t d) { out.set_x(d); });
    put(now.position[1] - before.position[1], [&](std::int64_t d) { out.set_y(d); });
    put(now.position[2] - before.position[2], [&](std::int64_t d) { out.set_z(d); });
    if (character) {
        put(now.velocity[0] - before.velocity[0], [&](std::int64_t d) { out.set_vx(d); });
        put(now.velocity[1] - before.velocity[1], [&](std::int64_t d) { out.set_vy(d); });
        put(now.velocity[2] - before.velocity[2], [&](std::int64_t d) { out.set_vz(d); });
        put(now.mass - before.mass, [&](std::int64_t d) { out.set_mass(d); });
        put(now.radius - before.radius, [&](std::int64_t d) { out.set_radius(d); });
        // An enum goes as its value, not as a difference, and on entering it goes even when it
        // equals the default in before.
        if (entering || now.status != before.status) {
            out.set_status(now.status);
            changed = true;
        }
    }
    return changed;
}

// The quantised numbers go as differences; the state, the durations and the exact mass go whole,
// as adding up differences of doubles could round.
bool WriteOwn(const OwnMotion& before, const OwnMotion& now, bool entering, proto::Own& out) {
    bool changed = false;
    const auto put = [&changed](std::int64_t difference, auto setter) {
        if (difference != 0) {
            setter(difference);
            changed = true;
        }
    };
    put(now.normal[0] - before.normal[0], [&](std::int64_t d) { out.set_normal_x(d); });
    put(now.normal[1] - before.normal[1], [&](std::int64_t d) { out.set_normal_y(d); });
    put(now.normal[2] - before.normal[2], [&](std::int64_t d) { out.set_normal_z(d); });
    put(now.g_force[0] - before.g_force[0], [&](std::int64_t d) { out.set_g_force_x(d); });
    put(now.g_force[1] - before.g_force[1], [&](std::int64_t d) { out.set_g_force_y(d); });
    put(now.g_force[2] - before.g_force[2], [&](std::int64_t d) { out.set_g_force_z(d); });
    put(now.boost_counter - before.boost_counter,
        [&](std::int64_t d) { out.set_boost_counter(d); });
    if (entering || now.boost_state != before.boost_state) {
        out.set_boost_state(now.boost_state);
        changed = true;
    }
    if (entering || now.effect_duration != before.effect_duration ||
        now.cooldown_duration != before.cooldown_duration) {
        out.set_effect_duration(now.effect_duration);
        out.set_cooldown_duration(now.cooldown_duration);
        changed = true;
    }
    if (entering || now.mass != before.mass) {
        out.set_mass(now.mass);
        changed = true;
    }
    return changed;
}

}  // namespace

// Freed numbers are used again, the latest first, and a new one is made only when none is free.
// The count starts at 1, so 0 is not handed out.
std::uint32_t FrameEncoder::TakeId() {
    if (!free_ids_.empty()) {
        const std::uint32_t id = free_ids_.back();
        free_ids_.pop_back();
        return id;
    }
    return next_id_++;
}

void FrameEncoder::Encode(double time, int rank, const std::vector<Seen>& seen,
                          const proto::Created* created, proto::PlayDown& frame) {
    frame.Clear();
    frame.set_frame(++frame_);
    // The time is quantised before subtracting, so rounding does not add up: 12.5 s and then
    // 12.533 s give 12500000 and 33000. The first frame carries the whole time, as time_ starts at
    // 0.
    const std::int64_t time_now = Quantise(time, kTimeQuantum);
    frame.set_time(time_now - time_);
    time_ = time_now;
    // rank_ starts at -1, so a first rank of 0 counts as a change and goes as 1.
    if (rank != rank_) {
        frame.set_rank(static_cast<std::uint32_t>(rank) + 1);
        rank_ = rank;
    }
    // What left first, so that its number may go to what enters now. Erasing
    // leaves the other entries where they are; entering may move them, so
    // what moved goes before what enters.
    held_.assign(seen.size(), nullptr);
    // Stamps what is still seen with this frame's number, which frame_ has only just reached; the
    // loop after this one removes the entries without that stamp.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (const auto found = sent_.find(seen[i].thing->identity); found != sent_.end()) {
            found->second.frame = frame_;
            held_[i] = &found->second;
        }
    }
    for (auto it = sent_.begin(); it != sent_.end();) {
        if (it->second.frame != frame_) {
            frame.add_removed(it->second.id);
            free_ids_.push_back(it->second.id);
            // The iterator steps on before its entry is erased, since erase on this map returns no
            // next one.
            sent_.erase(it++);
        } else {
            ++it;
        }
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (held_[i] != nullptr) {
            Move(seen[i], *held_[i], frame);
        }
    }
    // Once one thing has entered, the pointers in held_ may dangle, so from here they are only
    // tested for null.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (held_[i] == nullptr) {
            Enter(seen[i], frame);
        }
    }
    if (created != nullptr) {
        *frame.mutable_created() = *created;
    }
}

void FrameEncoder::Enter(const Seen& seen, proto::PlayDown& frame) {
    const TickThing& thing = *seen.thing;
    Sent& sent = sent_[thing.identity];
    sent.id = TakeId();
    sent.sight = seen.sight;
    sent.frame = frame_;
    sent.motion = thing.motion;
    proto::Thing& entered = *frame.add_entered();
    // The copy replaces the whole message, so it has to come before the motion is filled in.
    entered = thing.fixed;
    proto::Motion& motion = *entered.mutable_motion();
    motion.set_id(sent.id);
    const bool character = thing.fixed.character();
    // Against an all-zero Motion each difference is the value itself. sent.motion is passed as
    // now, so what WriteMotion zeroes for a far thing is also what is remembered.
    WriteMotion(Motion{}, sent.motion, seen.sight == Sight::kFar, character, true, motion);
    if (seen.sight == Sight::kOwn) {
        sent.own = thing.own;
        proto::Own& own = *frame.add_own();
        own.set_id(sent.id);
        WriteOwn(OwnMotion{}, sent.own, true, own);
    }
}

void FrameEncoder::Move(const Seen& seen, Sent& sent, proto::PlayDown& frame) {
    const TickThing& thing = *seen.thing;
    const bool character = thing.fixed.character();
    Motion now = thing.motion;
    // The entry is added first and written in place, then taken off again if nothing but its
    // number was set.
    proto::Motion* moved = frame.add_moved();
    moved->set_id(sent.id);
    if (WriteMotion(sent.motion, now, seen.sight == Sight::kFar, character, false, *moved)) {
        sent.motion = now;
    } else {
        frame.mutable_moved()->RemoveLast();
    }
    if (seen.sight == Sight::kOwn) {
        // sent.own is not kept up while the thing is seen in another way, so on becoming kOwn
        // everything is written afresh against zeros.
        const bool becoming_own = sent.sight != Sight::kOwn;
        proto::Own* own = frame.add_own();
        own->set_id(sent.id);
        if (WriteOwn(becoming_own ? OwnMotion{} : sent.own, thing.own, becoming_own, *own)) {
            sent.own = thing.own;
        } else {
            frame.mutable_own()->RemoveLast();
        }
    }
    // Set last, as becoming_own needs the sight of the frame before.
    sent.sight = seen.sight;
}

}  // namespace velorin::play
