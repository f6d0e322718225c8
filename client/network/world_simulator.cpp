/*
 * Holds the elements and characters of the latest snapshot and moves them forward between
 * snapshots. SwapSnapshot turns the jumps of other players into glides, then exchanges the lists;
 * Tick advances world time and steps the own character under gravity; BuildSpheres and
 * DrawnPosition read the result, carrying others on by velocity. Tick measures with the steady
 * clock, while update_time_ and the glides run on the system clock, so their times must not be
 * mixed. The mutex is not recursive, so helpers called with it held, such as GetGroundElements and
 * DrawnAt, do not lock.
 */
#include "client/network/world_simulator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "client/network/clock.h"
#include "rules/physics.h"
#include "rules/vector_math.h"

namespace velorin {

namespace {

// Elements smaller than this bob; elements larger are drawn from any direction.
constexpr double kLargeElementRadius = 50.0;
// Spheres whose direction from the centre is further than this from the view
// direction are not drawn.
constexpr double kVisibleCosine = 0.8;
constexpr double kMinStep = 1e-4;
constexpr double kMaxStep = 1.0;

std::uint64_t Fnv1a64(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        // Without the unsigned cast a negative char would be sign-extended into the high bits, and
        // the hash would depend on the platform's char type.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The name fixes the pace, so an element keeps its rhythm from frame to frame without stored
// state. The remainder 0 to 4999 gives w from 2.0 to 6.999 radians per second, and the factor
// stays between 1.0 and 1.01: an element 100 from the centre swings out to at most 101.
double BobFactor(const std::string& name, double time) {
    const double w = 2.0 + static_cast<double>(Fnv1a64(name) % 5000) / 1000.0;
    return 1.0 + 0.01 * std::abs(std::sin(w * time));
}

glm::vec4 ToVec4(const proto::Vector3& v, double w) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()),
            static_cast<float>(w)};
}

template <typename Message>
google::protobuf::RepeatedPtrField<Message> ToRepeated(std::vector<Message>&& items) {
    google::protobuf::RepeatedPtrField<Message> repeated;
    repeated.Reserve(static_cast<int>(items.size()));
    for (Message& item : items) {
        *repeated.Add() = std::move(item);
    }
    return repeated;
}

// Takes the first match in list order, so namesakes after it are out of reach. The iterator points
// into the list and is good only while the world lock is held.
template <typename Items>
auto FindByName(Items& items, const std::string& name) {
    return std::find_if(items.begin(), items.end(),
                        [&name](const auto& item) { return item.name() == name; });
}

}  // namespace

std::vector<proto::Character> WorldSimulator::GetCharacters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The returned vector is built before the guard is destroyed, so the whole copy is made under
    // the lock.
    return {characters_.begin(), characters_.end()};
}

std::vector<proto::Element> WorldSimulator::GetElements() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {elements_.begin(), elements_.end()};
}

proto::Character WorldSimulator::GetCharacter(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = FindByName(characters_, name);
    return it == characters_.end() ? proto::Character{} : *it;
}

void WorldSimulator::SetCharacter(const proto::Character& character) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = FindByName(characters_, character.name());
    if (it != characters_.end()) {
        *it = character;
    }
}

void WorldSimulator::RemoveCharacter(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = FindByName(characters_, name);
    if (it != characters_.end()) {
        characters_.erase(it);
    }
    // Runs even when no character was found, so that a later character of this name does not
    // inherit an old glide.
    smoothing_.Forget(name);
}

proto::Physic WorldSimulator::GetGroundPhysic() const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& element : elements_) {
        if (element.type_enum() == proto::TYPE_GROUND) {
            return element.physic();
        }
    }
    return {};
}

proto::PlayerParameter WorldSimulator::GetPlayerParameter() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return player_parameter_;
}

void WorldSimulator::SetPlayerParameter(const proto::PlayerParameter& player_parameter) {
    std::lock_guard<std::mutex> lock(mutex_);
    player_parameter_ = player_parameter;
}

void WorldSimulator::SetOwnName(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    own_name_ = name;
}

std::string WorldSimulator::GetOwnName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return own_name_;
}

void WorldSimulator::Update(std::vector<proto::Element> elements,
                            std::vector<proto::Character> characters, double time) {
    Elements new_elements = ToRepeated(std::move(elements));
    Characters new_characters = ToRepeated(std::move(characters));
    SwapSnapshot(new_elements, new_characters, time);
}

void WorldSimulator::SwapSnapshot(Elements& elements, Characters& characters, double time) {
    const double now = SystemClockSeconds();
    std::lock_guard<std::mutex> lock(mutex_);
    // Where the others were drawn until now, to glide from there.
    std::map<std::string_view, const proto::Character*> drawn;
    // Keys and pointers refer into characters_, so the map must be used up before the swap below.
    // For duplicate names emplace keeps the first, as FindByName does.
    for (const proto::Character& old : characters_) {
        drawn.emplace(old.name(), &old);
    }
    for (const proto::Character& placed : characters) {
        // The own character's glide is set by CorrectOwn, from its predicted position.
        if (placed.name() == own_name_) {
            continue;
        }
        const auto old = drawn.find(placed.name());
        if (old == drawn.end()) {
            smoothing_.Forget(placed.name());
            continue;
        }
        const proto::Physic& was = old->second->physic();
        // The glide starts where the character was last seen, which needs the old update_time_.
        // With x 10, velocity 2, 0.5 seconds gone and 0.3 of an earlier glide left, it starts at
        // 10 + 1 + 0.3 = 11.3 and leads to the new position.
        smoothing_.Moved(placed.name(),
                         was.position() + was.position_dt() * (now - update_time_) +
                             smoothing_.OffsetAt(placed.name(), now),
                         placed.physic().position(), now);
    }
    // Drops the glides of characters that left the world; the own one stays even if this snapshot
    // lacks it.
    smoothing_.Retain([&](const std::string& name) {
        return name == own_name_ || FindByName(characters, name) != characters.end();
    });
    elements_.Swap(&elements);
    characters_.Swap(&characters);
    time_ = time;
    update_time_ = now;
    has_data_ = true;
}

// Leaves has_data_, the world time and the own name alone, so Tick keeps advancing time over an
// empty world.
void WorldSimulator::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    elements_.Clear();
    characters_.Clear();
    smoothing_.Clear();
    player_rank_ = 0;
}

void WorldSimulator::SetPlayerRank(int rank) {
    std::lock_guard<std::mutex> lock(mutex_);
    player_rank_ = rank;
}

int WorldSimulator::GetPlayerRank() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return player_rank_;
}

bool WorldSimulator::HasData() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return has_data_;
}

double WorldSimulator::GetTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return time_;
}

double WorldSimulator::GetUpdateTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return update_time_;
}

void WorldSimulator::Tick() {
    Tick(SteadyClockNanoseconds());
}

void WorldSimulator::Tick(std::int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returning before last_tick_ is set makes the first tick after a snapshot the one that starts
    // the clock.
    if (!has_data_) {
        return;
    }
    // The first tick only starts the clock: measuring from the clock's epoch would
    // add the machine's uptime to the world time.
    const double dt = last_tick_ == 0 ? 0.0 : static_cast<double>(now - last_tick_) / 1e9;
    // Time advances by the full dt even when StepOwnCharacter refuses it: after a 3 second pause
    // the world is 3 seconds older, but the own character has not moved.
    time_ += dt;
    last_tick_ = now;
    StepOwnCharacter(GetGroundElements(), dt);
}

std::vector<proto::Element> WorldSimulator::GetGroundElements() const {
    std::vector<proto::Element> ground;
    std::copy_if(elements_.begin(), elements_.end(), std::back_inserter(ground),
                 [](const proto::Element& e) { return e.type_enum() == proto::TYPE_GROUND; });
    return ground;
}

void WorldSimulator::StepOwnCharacter(const std::vector<proto::Element>& ground, double dt) {
    if (dt < kMinStep || dt > kMaxStep) {
        return;
    }
    for (auto& character : characters_) {
        if (character.name() != own_name_) {
            continue;
        }
        proto::Vector3 force;
        // The pulls of all ground elements are summed before Integrate changes the position, so
        // each is taken at the same place.
        for (const auto& element : ground) {
            force = force + Gravity(element.physic(), character.physic());
        }
        *character.mutable_g_force() = force;
        *character.mutable_normal() = Normalize(-force);
        Integrate(*character.mutable_physic(), force, dt);
        // With no ground there is nothing to touch, and the status stays as it was.
        if (ground.empty()) {
            continue;
        }
        // Standing on any one ground element is standing on the ground, whatever
        // the elements that come after it say.
        bool on_ground = false;
        for (const auto& element : ground) {
            // Unlike ||, the |= does not short-circuit: Collide is called for every element, even
            // after one has reported contact.
            on_ground |= Collide(*character.mutable_physic(), element) == proto::STATUS_ON_GROUND;
        }
        character.set_status_enum(on_ground ? proto::STATUS_ON_GROUND : proto::STATUS_JUMPING);
    }
}

std::string WorldSimulator::GetPotentialHit(const proto::Character& own) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& element : elements_) {
        if (Intersects(element.physic(), own.physic())) {
            return element.name();
        }
    }
    for (const auto& character : characters_) {
        // Equal mass counts as a hit: an own mass of 5 finds another of 5, but not one of 5.1. Own
        // is the caller's copy and is told apart from the stored characters by name alone.
        if (character.name() != own.name() && character.physic().mass() <= own.physic().mass() &&
            Intersects(character.physic(), own.physic())) {
            return character.name();
        }
    }
    return "";
}

int WorldSimulator::CheckMassChange(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    int change = 0;
    // A remembered copy of someone else says nothing about this character, so the first call after
    // a change of name returns 0 and only sets the new reference.
    const bool reference_is_other =
        reference_character_.name() != name && FindByName(characters_, name) != characters_.end();
    if (!reference_is_other) {
        const double reference_mass = reference_character_.physic().mass();
        for (const auto& character : characters_) {
            if (character.name() != reference_character_.name()) {
                continue;
            }
            if (character.physic().mass() > reference_mass) {
                change = 2;
                break;
            }
            // Any gain counts, but a loss must exceed the threshold: from 10, a mass of 9.95 gives
            // 0 and 9.8 gives 1. The reference moves with each call, so small losses are not added
            // up.
            if (reference_mass - character.physic().mass() > kMassLossThreshold) {
                change = 1;
                break;
            }
        }
    }
    const auto current = FindByName(characters_, name);
    reference_character_ = current == characters_.end() ? proto::Character{} : *current;
    return change;
}

Spheres WorldSimulator::BuildSpheres(const proto::Vector3& view, double dt) const {
    std::lock_guard<std::mutex> lock(mutex_);
    Spheres spheres;
    const auto count = static_cast<std::size_t>(elements_.size() + characters_.size());
    spheres.positions.reserve(count);
    spheres.colors.reserve(count);
    for (const auto& element : elements_) {
        // A radius of exactly 50 falls between the two rules: it must pass the view test, yet does
        // not bob.
        const proto::Physic& physic = element.physic();
        if (physic.radius() <= kLargeElementRadius &&
            Dot(Normalize(physic.position()), view) <= kVisibleCosine) {
            continue;
        }
        const double bob =
            physic.radius() < kLargeElementRadius ? BobFactor(element.name(), time_) : 1.0;
        spheres.positions.push_back(ToVec4(physic.position() * bob, physic.radius()));
        spheres.colors.push_back(ToVec4(element.color(), 1.0));
    }
    for (const auto& character : characters_) {
        const proto::Physic& physic = character.physic();
        if (character.status_enum() == proto::STATUS_DEAD ||
            Dot(Normalize(physic.position()), view) <= kVisibleCosine) {
            continue;
        }
        // Positions and colors are pushed in pairs, so one index serves both. The fourth color
        // component is 2 for characters and 1 for elements.
        spheres.positions.push_back(ToVec4(DrawnAt(character, dt), physic.radius()));
        spheres.colors.push_back(ToVec4(character.color(), 2.0));
    }
    return spheres;
}

proto::Vector3 WorldSimulator::DrawnAt(const proto::Character& character, double dt) const {
    const proto::Physic& physic = character.physic();
    // Tick already moves the own character, so adding its velocity here would count the motion
    // twice.
    const proto::Vector3 placed = character.name() == own_name_
                                      ? physic.position()
                                      : physic.position() + physic.position_dt() * dt;
    return placed + smoothing_.OffsetAt(character.name(), update_time_ + dt);
}

proto::Vector3 WorldSimulator::DrawnPosition(const std::string& name, double dt) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = FindByName(characters_, name);
    return it == characters_.end() ? proto::Vector3{} : DrawnAt(*it, dt);
}

double WorldSimulator::CorrectOwn(const proto::Vector3& position) {
    const double now = SystemClockSeconds();
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = FindByName(characters_, own_name_);
    if (it == characters_.end()) {
        return 0.0;
    }
    const proto::Vector3& predicted = it->physic().position();
    // Starting from the predicted place plus the rest of the last glide keeps repeated corrections
    // from jumping. Predicted at 10 with 0.5 left and the server at 12, it glides from 10.5 and
    // returns 2. The stored position is not changed here.
    smoothing_.Moved(own_name_, predicted + smoothing_.OffsetAt(own_name_, now), position, now);
    return Length(predicted - position);
}

}  // namespace velorin
