/*
 * Holds the state of the game and applies its rules: who plays, where they are, what they weigh,
 * what they eat and how they end. Requests enter through CreateCharacter and Report, which check
 * them and change a player at once. Step then moves time on for growth, boosts, physics, endings
 * and food, and FillTick hands the result to a snapshot. FillTick also notes the snapshot's
 * number, and corrections made afterwards name the following one as the first that can show them,
 * so the two calls must keep their turns.
 */
#include "server/world/game_world.h"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "rules/physics.h"
#include "rules/vector_math.h"
#include "server/logs/client_text.h"
#include "server/world/character_name.h"
#include "server/world/food_reach.h"
#include "server/world/motion_bounds.h"
#include "server/world/report_check.h"
#include "server/world/tick_snapshot.h"
#include "server/world/world_file.h"

namespace velorin::server {

namespace {

// Physics takes no step longer than this (a stalled server must not throw bodies
// through the ground); the other rules use the whole time that passed.
constexpr double kMaxPhysicsStep = 0.1;
// A report on the ground at this share of boost_speed or faster is boosting.
constexpr double kBoostSpeedShare = 0.95;
// Random places tried for a food element before it waits to try again.
constexpr int kFoodPlacements = 64;

bool IsFinite(const proto::Vector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// StepPhysics asks this after each step to decide whether to take the step back. Mass and radius
// are not looked at.
bool IsFiniteBody(const proto::Character& c) {
    return IsFinite(c.physic().position()) && IsFinite(c.physic().position_dt()) &&
           IsFinite(c.normal()) && IsFinite(c.g_force());
}

// With radii 1 and 2 and a tolerance of 0.5, bodies touch at a distance of 3.4 but not at 3.5.
bool Touch(const proto::Physic& a, const proto::Physic& b, double tolerance) {
    return Length(a.position() - b.position()) < a.radius() + b.radius() + tolerance;
}

}  // namespace

// The order matters: the file is checked before anything is built from it, ground_ and earth_ are
// filled before FoodReach reads them, and food_reach_ is set before PlaceFood compares against it.
GameWorld::GameWorld(WorldFile file, std::uint64_t seed) : file_(std::move(file)), random_(seed) {
    CheckWorldFile(file_);
    time_ = file_.world().time();
    for (const auto& element : file_.world().elements()) {
        ground_.push_back(element);
        // The earth stays in ground_ too, so gravity and contact treat it like any hill. The copy
        // in earth_ is the centre for placing things and for telling which way is up.
        if (element.name() == kEarthName) {
            earth_ = element;
        }
    }
    food_reach_ = FoodReach();
    for (const FoodKind& kind : file_.food().kinds()) {
        for (int i = 0; i < kind.count(); ++i) {
            Food food;
            // A kind "apple" with a count of 2 gives "apple-0" and "apple-1".
            food.element.set_name(fmt::format("{}-{}", kind.name(), i));
            food.element.set_type_enum(kind.type_enum());
            *food.element.mutable_color() = kind.color();
            food.element.mutable_physic()->set_mass(kind.mass());
            food.element.mutable_physic()->set_radius(RadiusOf(kind.mass()));
            PlaceFood(food, time_);
            // Entered before the push, so the size is the index this food is about to get. The
            // index holds only while food_ is neither reordered nor shrunk.
            food_index_.emplace(food.element.name(), food_.size());
            food_.push_back(std::move(food));
        }
    }
}

const proto::PlayerParameter& GameWorld::GetPlayerParameter() const {
    return file_.world().player_parameter();
}

const ServerRules& GameWorld::GetRules() const {
    return file_.rules();
}

double GameWorld::GetTime() const {
    return time_;
}

// The cube root makes volume grow with mass: at a scale of 1, mass 8 has radius 2 and mass 27 has
// radius 3.
double GameWorld::RadiusOf(double mass) const {
    return file_.rules().radius_scale() * std::cbrt(mass);
}

// Three independent normal numbers point in every direction with equal likelihood, which three
// uniform ones would not. A vector too short to normalize is drawn again.
proto::Vector3 GameWorld::RandomPointAboveEarth(double height) {
    std::normal_distribution<double> normal;
    proto::Vector3 direction;
    do {
        direction = MakeVector3(normal(random_), normal(random_), normal(random_));
    } while (Length(direction) < 1e-6);
    return earth_.physic().position() + Normalize(direction) * (earth_.physic().radius() + height);
}

// The kind fills the top 8 bits and a serial shared by all kinds the 56 below, so identities of
// different kinds cannot meet. The serial is raised first and no number is handed out twice.
std::uint64_t GameWorld::NewIdentity(Kind kind) {
    return static_cast<std::uint64_t>(kind) << 56 | ++next_serial_;
}

double GameWorld::FoodReach() const {
    const proto::PlayerParameter& player = GetPlayerParameter();
    // Gravity at one point of the earth's surface, along y from its centre, stands for the whole
    // earth.
    const double g =
        PlaceAboveGround(earth_.physic().position() + MakeVector3(0, earth_.physic().radius(), 0),
                         0.0, ground_)
            .gravity;
    // A jump at speed v rises v * v / (2g): speed 10 against gravity 20 gives 2.5. Without gravity
    // the jump counts as 0, which avoids the division.
    const double jump =
        g > 0.0 ? player.vertical_speed() * player.vertical_speed() / (2.0 * g) : 0.0;
    return jump + file_.rules().contact_tolerance();
}

// Tries random places until one can be reached. The food's radius must be set before the call,
// since it lifts the food so that it rests on the earth at least.
void GameWorld::PlaceFood(Food& food, double now) {
    std::uniform_real_distribution<double> lift(0.0, file_.food().max_height());
    proto::Physic& physic = *food.element.mutable_physic();
    // Judged for a character of the starting mass, so that a new player can reach the food as
    // well.
    const double character_radius = RadiusOf(GetPlayerParameter().start_mass());
    for (int attempt = 0; attempt < kFoodPlacements; ++attempt) {
        *physic.mutable_position() = RandomPointAboveEarth(physic.radius() + lift(random_));
        if (CanTouchFood(physic, ground_, character_radius, food_reach_)) {
            // A new identity for each placement tells food that has come back from the food eaten
            // before, though the name is the same.
            food.identity = NewIdentity(Kind::kFood);
            food.present = true;
            return;
        }
    }
    // Nowhere reachable found this time (a world almost covered by hills):
    // try again after the respawn delay rather than leave food out of reach.
    food.present = false;
    food.respawn_at = now + file_.food().respawn_delay();
}

// Food that is eaten and waiting keeps its name reserved. Eat looks among the food first, so a
// character with such a name could never be found as a victim.
bool GameWorld::IsElementName(const std::string& name) const {
    return food_index_.contains(name) ||
           std::any_of(ground_.begin(), ground_.end(),
                       [&name](const proto::Element& e) { return e.name() == name; });
}

grpc::Status GameWorld::CreateCharacter(const proto::CreateCharacterRequest& request,
                                        const std::string& owner, double now,
                                        const std::string& address) {
    // The one string serves as both key and connection, so the limit per connection counts by
    // owner here.
    return CreateCharacter(request, CharacterOwner{owner, owner, address}, now);
}

// Nothing changes until the last check has passed, so a refusal leaves the world as it was. The
// name of a character that has died or won can be taken again before Step removes it, by any
// owner.
grpc::Status GameWorld::CreateCharacter(const proto::CreateCharacterRequest& request,
                                        const CharacterOwner& owner, double now) {
    const std::string& address = owner.address;
    if (!taking_characters_) {
        return {grpc::StatusCode::UNAVAILABLE, "the server is stopping"};
    }
    const std::string& name = request.name();
    if (auto problem = CheckNewCharacter(name, request.color(), file_.rules().max_name_length())) {
        return {grpc::StatusCode::INVALID_ARGUMENT, *problem};
    }
    if (IsElementName(name)) {
        return {grpc::StatusCode::ALREADY_EXISTS,
                fmt::format("{} is the name of a world element", name)};
    }
    const auto existing = players_.find(name);
    if (existing != players_.end() && existing->second.life == Life::kAlive) {
        return {grpc::StatusCode::ALREADY_EXISTS, fmt::format("{} is already playing", name)};
    }
    // Only a new name needs a free place. In a full world, the name of an ended character still
    // gets in, because its entry is replaced and the number of players stays the same.
    if (existing == players_.end() &&
        players_.size() >= static_cast<std::size_t>(file_.rules().max_characters())) {
        return {grpc::StatusCode::RESOURCE_EXHAUSTED,
                fmt::format("the world is full ({} characters)", players_.size())};
    }
    // A dead character replaced under its own name frees its place.
    std::int64_t owned = 0;
    std::int64_t from_address = 0;
    // Characters that have ended but still linger under other names count too. Each comparison
    // adds 1 when true. An empty address matches nothing, and its limit is skipped below.
    for (const auto& [other_name, other] : players_) {
        if (other_name != name) {
            owned += other.connection == owner.connection;
            from_address += !address.empty() && other.address == address;
        }
    }
    if (owned >= file_.rules().max_characters_per_connection()) {
        return {grpc::StatusCode::RESOURCE_EXHAUSTED,
                fmt::format("this connection has {} characters already", owned)};
    }
    if (!address.empty() && from_address >= file_.rules().max_characters_per_address()) {
        return {grpc::StatusCode::RESOURCE_EXHAUSTED,
                fmt::format("this address has {} characters already", from_address)};
    }
    const proto::PlayerParameter& rules = GetPlayerParameter();
    Player player;
    player.owner = owner.key;
    player.connection = owner.connection;
    player.address = address;
    player.protocol = owner.protocol;
    // Counts as a report, so the client has the whole disconnection timeout to send its first one.
    player.last_report = now;
    proto::Character& character = player.character;
    character.set_name(name);
    *character.mutable_color() = request.color();
    character.set_character_type(proto::CHARACTER_PLAYER);
    // Comes before the placement, which needs the radius that SetMass works out.
    SetMass(player, rules.start_mass());
    *character.mutable_physic()->mutable_position() =
        RandomPointAboveEarth(character.physic().radius() + rules.drop_height());
    *character.mutable_normal() =
        Normalize(character.physic().position() - earth_.physic().position());
    character.set_status_enum(proto::STATUS_LOADING);
    proto::SpecialEffectParameter& boost = *character.mutable_special_effect_boost();
    // Copies the durations from the world's parameters; the state and counter are then reset so
    // that the boost starts out ready.
    boost = rules.special_effect_boost();
    boost.set_special_state_enum(proto::SPECIAL_STATE_WAIT);
    boost.set_counter(0.0);
    player.anchor = character.physic().position();
    player.motion = MotionHistory::Placed(file_.rules(), rules.drop_height(), now);
    // Placing it is the first correction: reports its client made before it saw
    // the new character (of an earlier life of the name) are in flight.
    player.correction = Correction{now, last_tick_ + 1};
    player.identity = NewIdentity(Kind::kCharacter);
    // Replaces the entry of an ended character of that name. The player is moved away here, so the
    // lines below use name and owner instead.
    players_.insert_or_assign(name, std::move(player));
    counts_.joins.Add();
    counts_.Alive(owner.protocol).Add(1);
    Log(fmt::format("join: {} from {}", EscapeClientText(name), owner.key));
    return grpc::Status::OK;
}

grpc::Status GameWorld::Report(const proto::ReportInGameRequest& report, const std::string& owner,
                               double now, const ReportTiming& timing) {
    if (report.name().empty()) {
        return grpc::Status::OK;  // the client reports before it has a character
    }
    const auto found = players_.find(report.name());
    if (found == players_.end()) {
        return {grpc::StatusCode::NOT_FOUND, fmt::format("no character named {}", report.name())};
    }
    Player& player = found->second;
    // Comes before anything is written to the player, so a stranger's report cannot keep the
    // character from timing out.
    if (player.owner != owner) {
        counts_.Refused(ReportRefusal::kNotOwner);
        return {grpc::StatusCode::PERMISSION_DENIED,
                fmt::format("{} belongs to another player", report.name())};
    }
    // The first report has no earlier one to measure from: last_report still holds the time of
    // creation.
    if (!timing.applied_tick && player.reported) {
        player.spacing.Add(now - player.last_report);
    }
    player.reported = true;
    player.last_report = now;
    counts_.reports.Add();
    // The play stream measures its round trip by its frames; on
    // VelorinService the reports' spacing tells it where the kernel cannot.
    player.round_trip =
        std::min(std::max(timing.round_trip, timing.applied_tick ? 0.0 : player.spacing.seconds),
                 kMostRoundTrip);
    // The checks below see the bounded round trip: a spacing of 0.08 s over a measured 0.02 s
    // counts as 0.08 s, unless kMostRoundTrip is lower.
    const ReportTiming effective{timing.applied_tick, player.round_trip};
    // A client may go on reporting after its character has ended; that is no error, but nothing
    // changes in the world.
    if (player.life != Life::kAlive) {
        return grpc::Status::OK;
    }
    if (player.correction &&
        MadeBeforeCorrection(*player.correction, effective, now, player.latest_claim)) {
        // Still the motion the client had before it saw the correction: taking
        // it would undo the correction, refusing it would start another.
        counts_.in_flight_reports.Add();
        // Passed as refused because the motion is not taken, so its speed cannot start a boost;
        // only an explicit request can.
        if (IsBoosting(report, true)) {
            StartBoost(player);
        }
        Eat(player, report.potential_hit(), now);
        return grpc::Status::OK;
    }
    if (timing.applied_tick) {
        // The maximum keeps a report that names an older tick from turning the claim back.
        player.latest_claim = std::max(player.latest_claim, *timing.applied_tick);
    }
    proto::Physic& physic = *player.character.mutable_physic();
    // The radius is the server's own, so a client cannot change the outcome by reporting another
    // size.
    const ReportedBody body{report.physic(), physic.radius()};
    const auto refusal =
        CheckReportedMotion(body, player.anchor, ground_, player.motion, now, file_.rules(),
                            GetPlayerParameter(), player.round_trip);
    if (refusal) {
        counts_.Refused(refusal->cause);
        // Stays set until a report is accepted, and StepPhysics shows the character as loading
        // meanwhile.
        player.loading = true;
        player.character.set_status_enum(proto::STATUS_LOADING);
        // The server's own physics moved the character since the anchor; that
        // glide is motion too, or a refusal between two reports would add it
        // to what the next one may move.
        player.motion.allowance.Spend(Length(physic.position() - player.anchor));
        // The next report is measured from where the server has the character, not from the
        // refused place.
        player.anchor = physic.position();
        // If the last tick was 40, clients can see this correction in tick 41 at the earliest.
        player.correction = Correction{now, last_tick_ + 1};
    } else {
        // An accepted report ends the correction, so later ones are no longer compared with it.
        player.correction.reset();
        counts_.accepted_reports.Add();
        *physic.mutable_position() = report.physic().position();
        *physic.mutable_position_dt() = report.physic().position_dt();
        player.loading = false;
        player.anchor = physic.position();
    }
    if (IsBoosting(report, refusal.has_value())) {
        StartBoost(player);
    }
    // Runs after a refusal too, because contact is judged from the position the server holds, not
    // from the reported one.
    Eat(player, report.potential_hit(), now);
    return grpc::Status::OK;
}

bool GameWorld::IsBoosting(const proto::ReportInGameRequest& report, bool refused) const {
    if (report.special_effect_boost().special_state_enum() == proto::SPECIAL_STATE_ACTIVE) {
        return true;
    }
    // The game's client takes the boost state from each snapshot just before it
    // reports, so its request rarely shows; a boost is also known by its speed
    // along the ground, which walking never reaches.
    const double boost_speed = GetPlayerParameter().boost_speed();
    // With a boost speed of 20 the threshold is 19. A refused report proves no speed, and a boost
    // speed of 0 would make standing still count.
    return !refused && boost_speed > 0.0 && report.status_enum() == proto::STATUS_ON_GROUND &&
           Length(report.physic().position_dt()) >= kBoostSpeedShare * boost_speed;
}

void GameWorld::StartBoost(Player& player) {
    proto::SpecialEffectParameter& boost = *player.character.mutable_special_effect_boost();
    // A request while a boost runs or cools down does nothing, so the penalty is paid once for
    // each boost.
    if (boost.special_state_enum() != proto::SPECIAL_STATE_WAIT) {
        return;
    }
    boost.set_special_state_enum(proto::SPECIAL_STATE_ACTIVE);
    boost.set_counter(boost.effect_duration());
    // The penalty may take the mass to 1 or below. Nothing ends here; Step settles that after
    // adding any growth still due.
    SetMass(player, player.character.physic().mass() - GetPlayerParameter().penalty());
}

void GameWorld::Eat(Player& eater, const std::string& hit, double now) {
    if (hit.empty()) {
        return;
    }
    const double tolerance = file_.rules().contact_tolerance();
    const double max_bite = GetPlayerParameter().max_upgrade_grow();
    const proto::Physic& body = eater.character.physic();
    // A food name ends the search here even when the food is absent or out of touch.
    if (const auto food = food_index_.find(hit); food != food_index_.end()) {
        Food& element = food_[food->second];
        if (element.present && Touch(body, element.element.physic(), tolerance)) {
            // Growth is booked, not added: food of mass 50 with a largest bite of 20 books 20, and
            // Step pays it out over time.
            eater.growth_to_come += std::min(element.element.physic().mass(), max_bite);
            // Only hidden: the entry stays in food_, so food_index_ remains right, and Step places
            // it again.
            element.present = false;
            element.respawn_at = now + file_.food().respawn_delay();
            counts_.elements_eaten.Add();
        }
        return;
    }
    const auto victim = players_.find(hit);
    // A connection's characters never eat each other: one player with two
    // characters would otherwise grow one by feeding it the other.
    if (victim == players_.end() || &victim->second == &eater ||
        victim->second.connection == eater.connection || victim->second.life != Life::kAlive) {
        return;
    }
    const proto::Physic& prey = victim->second.character.physic();
    // Equal masses may eat each other, so the one whose report is handled first wins.
    if (prey.mass() <= body.mass() && Touch(body, prey, tolerance)) {
        eater.growth_to_come += std::min(prey.mass(), max_bite);
        counts_.characters_eaten.Add();
        Kill(victim->second, now,
             fmt::format("eaten by {}", EscapeClientText(eater.character.name())));
    }
}

void GameWorld::SetMass(Player& player, double mass) const {
    proto::Physic& physic = *player.character.mutable_physic();
    physic.set_mass(mass);
    // The radius never falls below that of mass 1, even when the mass is lower: 0.4 is kept as the
    // mass but has the radius of 1.
    physic.set_radius(RadiusOf(std::max(mass, 1.0)));
}

// Ends the character but keeps its entry, so snapshots can show the death until Step erases it.
// The caller must pass a living one, or the count of the living would drop twice.
void GameWorld::Kill(Player& player, double now, const std::string& cause) {
    player.life = Life::kDead;
    player.ended_at = now;
    player.growth_to_come = 0.0;
    SetMass(player, 1.0);
    player.character.set_status_enum(proto::STATUS_DEAD);
    *player.character.mutable_physic()->mutable_position_dt() = proto::Vector3{};
    counts_.deaths.Add();
    counts_.Alive(player.protocol).Add(-1);
    Log(fmt::format("death: {} ({})", EscapeClientText(player.character.name()), cause));
}

// Goes from active to cooldown to ready, at most one change a step. Time left over is not carried
// on: a counter of 0.1 after a step of 0.3 starts the full cooldown.
void GameWorld::StepBoost(proto::SpecialEffectParameter& boost, double dt) const {
    if (boost.special_state_enum() == proto::SPECIAL_STATE_WAIT) {
        return;
    }
    boost.set_counter(boost.counter() - dt);
    if (boost.counter() > 0.0) {
        return;
    }
    if (boost.special_state_enum() == proto::SPECIAL_STATE_ACTIVE) {
        boost.set_special_state_enum(proto::SPECIAL_STATE_COOLDOWN);
        boost.set_counter(boost.cooldown_duration());
    } else {
        boost.set_special_state_enum(proto::SPECIAL_STATE_WAIT);
        boost.set_counter(0.0);
    }
}

// Returns whether the body touches ground, even while the shown status is loading, so the caller
// can count the landing.
bool GameWorld::StepPhysics(Player& player, double dt) const {
    proto::Character& character = player.character;
    proto::Physic& physic = *character.mutable_physic();
    // Kept so that a step without a finite result can be undone.
    const proto::Vector3 position = physic.position();
    proto::Vector3 force;
    for (const auto& ground : ground_) {
        force = force + Gravity(ground.physic(), physic);
    }
    *character.mutable_g_force() = force;
    // Without gravity (massless ground) up is away from the earth.
    *character.mutable_normal() = Length(force) > 0.0
                                      ? Normalize(-force)
                                      : Normalize(physic.position() - earth_.physic().position());
    Integrate(physic, force, dt);
    bool on_ground = false;
    for (const auto& ground : ground_) {
        // The call stands on the right of |=, so each element is checked even after one contact is
        // found.
        on_ground |= Collide(physic, ground) == proto::STATUS_ON_GROUND;
    }
    if (!IsFiniteBody(character)) {
        // Only a body at a ground element's centre gets here (gravity and contact
        // have no direction there), and reports never put one there: stay put.
        *physic.mutable_position() = position;
        *physic.mutable_position_dt() = proto::Vector3{};
        *character.mutable_g_force() = proto::Vector3{};
        *character.mutable_normal() = Normalize(position - earth_.physic().position());
        // At the earth's own centre even this direction is undefined, so a fixed one stands in.
        if (!IsFiniteBody(character)) {
            *character.mutable_normal() = MakeVector3(0, 1, 0);
        }
    }
    if (player.loading) {
        character.set_status_enum(proto::STATUS_LOADING);
    } else {
        character.set_status_enum(on_ground ? proto::STATUS_ON_GROUND : proto::STATUS_JUMPING);
    }
    return on_ground;
}

// A time earlier than the last gives a dt of 0, and time_ never runs backwards. Each player is
// either ended, timed out or moved on, in that order, before absent food is looked at.
void GameWorld::Step(double now) {
    const double dt = std::max(0.0, now - time_);
    time_ = std::max(time_, now);
    const proto::PlayerParameter& rules = GetPlayerParameter();
    for (auto it = players_.begin(); it != players_.end();) {
        Player& player = it->second;
        if (player.life != Life::kAlive) {
            // Ended characters linger for end_linger seconds, so that clients can still see how
            // they ended.
            it = now - player.ended_at >= file_.rules().end_linger() ? players_.erase(it)
                                                                     : std::next(it);
            continue;
        }
        if (now - player.last_report > rules.disconnection_timeout()) {
            counts_.leaves.Add();
            counts_.Alive(player.protocol).Add(-1);
            Log(fmt::format("leave: {} (no report for {} s)", EscapeClientText(it->first),
                            now - player.last_report));
            // The entry is logged before it goes, since player and the name refer into it.
            it = players_.erase(it);
            continue;
        }
        // With 5 to come, an eat speed of 4 and a dt of 0.5, 2 is added now and 3 stays booked.
        const double growth = std::min(player.growth_to_come, rules.eat_speed() * dt);
        player.growth_to_come -= growth;
        SetMass(player, player.character.physic().mass() + growth - rules.living_cost() * dt);
        StepBoost(*player.character.mutable_special_effect_boost(), dt);
        // Growth and living cost used the whole dt above; only the motion is cut short. After a
        // stall of 2 s a body moves for 0.1 s but pays for 2.
        if (StepPhysics(player, std::min(dt, kMaxPhysicsStep))) {
            player.motion.LandedByServer(now);
        }
        const double mass = player.character.physic().mass();
        // Judged after growth and cost are both in, so a bite still being paid out can save a
        // starving character.
        if (mass <= 1.0) {
            Kill(player, now, "starved");
        } else if (mass >= rules.victory_size()) {
            // A winner keeps its mass but leaves the living at once; Report, Eat and the physics
            // pass it by until it is erased.
            player.life = Life::kVictorious;
            player.ended_at = now;
            counts_.victories.Add();
            counts_.Alive(player.protocol).Add(-1);
            Log(fmt::format("victory: {} (mass {:g})", EscapeClientText(it->first), mass));
        }
        ++it;
    }
    for (Food& food : food_) {
        // Food that finds no place gets a new respawn time from PlaceFood and is tried again then.
        if (!food.present && now >= food.respawn_at) {
            PlaceFood(food, now);
        }
    }
}

void GameWorld::StopTakingCharacters() {
    taking_characters_ = false;
}

void GameWorld::FillTick(TickSnapshot& tick) {
    // Corrections made from now on name the tick after this one.
    last_tick_ = tick.Sequence();
    for (const Food& food : food_) {
        if (food.present) {
            tick.AddFood(food.element, food.identity);
        }
    }
    for (std::size_t i = 0; i < ground_.size(); ++i) {
        // Ground never changes its place in the list, so its index serves as a lasting identity.
        tick.AddGround(ground_[i], static_cast<std::uint64_t>(Kind::kGround) << 56 | i);
    }
    // Ended characters are included until Step erases them.
    for (const auto& [name, player] : players_) {
        tick.AddCharacter(player.character, player.owner, player.identity);
    }
}

std::optional<proto::Character> GameWorld::FindCharacter(const std::string& name) const {
    const auto found = players_.find(name);
    if (found == players_.end()) {
        return std::nullopt;
    }
    return found->second.character;
}

std::optional<proto::Element> GameWorld::FindElement(const std::string& name) const {
    if (const auto food = food_index_.find(name); food != food_index_.end()) {
        // Eaten food is still in the index but is reported as not found.
        if (food_[food->second].present) {
            return food_[food->second].element;
        }
        return std::nullopt;
    }
    for (const auto& ground : ground_) {
        if (ground.name() == name) {
            return ground;
        }
    }
    return std::nullopt;
}

// Includes ended characters that still linger, as the limit in CreateCharacter does.
std::size_t GameWorld::CharacterCount() const {
    return players_.size();
}

WorldStatistics GameWorld::GetStatistics() const {
    WorldStatistics statistics;
    statistics.joins = counts_.joins.Get();
    statistics.elements_eaten = counts_.elements_eaten.Get();
    statistics.characters_eaten = counts_.characters_eaten.Get();
    statistics.deaths = counts_.deaths.Get();
    statistics.victories = counts_.victories.Get();
    statistics.leaves = counts_.leaves.Get();
    statistics.reports = counts_.reports.Get();
    for (std::size_t cause = 0; cause < kReportRefusals; ++cause) {
        // A report for another player's character says nothing about motion, so the total leaves
        // it out; Counts still shows it.
        if (static_cast<ReportRefusal>(cause) != ReportRefusal::kNotOwner) {
            statistics.refused_reports += counts_.refused_reports[cause].Get();
        }
    }
    return statistics;
}

const WorldCounts& GameWorld::Counts() const {
    return counts_;
}

void GameWorld::Log(std::string text) {
    // Nobody may take the lines (a world without a server): keep a bounded few.
    constexpr std::size_t kMostWaitingLines = 4096;
    // Once full, the oldest lines are kept and new ones only counted.
    if (log_.size() >= kMostWaitingLines) {
        ++log_dropped_;
        return;
    }
    log_.push_back({spdlog::level::info, std::move(text)});
}

std::vector<WorldLogLine> GameWorld::TakeLog() {
    std::vector<WorldLogLine> lines;
    // The swap empties log_ for new lines. The warning is added afterwards and so comes last,
    // where the dropped lines would have been.
    lines.swap(log_);
    if (log_dropped_ > 0) {
        lines.push_back(
            {spdlog::level::warn,
             fmt::format("{} world log lines were dropped: nobody took them", log_dropped_)});
        log_dropped_ = 0;
    }
    return lines;
}

}  // namespace velorin::server
