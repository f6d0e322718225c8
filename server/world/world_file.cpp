/*
 * Turns a JSON world file into a WorldFile message, and refuses it with an exception unless its
 * values pass range, name and colour checks. LoadWorldFile reads the whole text, parses it and
 * hands the message to CheckWorldFile, which runs one checker per section. The checkers share no
 * state: they rest on small helpers that compare one value and call Fail, which throws, so the
 * first bad value ends the check. Some checks lean on that order, because a limit read from the
 * file must itself have passed before it bounds another field.
 */
#include "server/world/world_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include <fmt/core.h>

#include "engine/file.h"

namespace velorin::server {

namespace {

// Upper ends of the accepted ranges. Several serve more fields than their names suggest:
// kMostRadius also caps heights and the position and contact tolerances, kMostSpeed also caps
// friction, and kMostMass also caps penalty, living_cost, eat_speed and max_upgrade_grow. Changing
// one moves all of those ranges together.
constexpr double kMostCoordinate = 1e6;
constexpr double kMostRadius = 1e6;
constexpr double kMostGroundMass = 1e20;
constexpr double kMostMass = 1e9;
constexpr double kMostSpeed = 1e4;
// One day: 24 * 60 * 60.
constexpr double kMostSeconds = 86400;
constexpr std::size_t kMostNameBytes = 64;
constexpr int kMostGround = 100;
// An integer, unlike most of its neighbours, because CheckFood compares it with a running
// std::int64_t total; it is cast to double for the check of a single count.
constexpr std::int64_t kMostFood = 10000;
constexpr double kMostTickRate = 1000;
constexpr double kMostCharacters = 1000;
constexpr double kMostStreams = 10000;
constexpr double kMostWatches = 10000;
constexpr double kMostConnections = 1 << 20;

// Never returns, so the code after a failed check can count on the value being good without an
// else or an early return.
[[noreturn]] void Fail(const std::string& field, const std::string& what) {
    throw std::runtime_error(fmt::format("world file: {} {}", field, what));
}

// Every number is bounded by what the server can hold: a world whose numbers
// overflow a double, a tick period or the memory is refused here, not met later.
void Within(const std::string& field, double value, double minimum, double maximum) {
    // The finite test is needed for NaN, which compares false with both bounds and would otherwise
    // pass. Both ends are allowed: with 0 to 10, the values 0 and 10 pass.
    if (!std::isfinite(value) || value < minimum || value > maximum) {
        Fail(field, fmt::format("must be from {} to {}, not {}", minimum, maximum, value));
    }
}

// Above minimum and at most maximum.
void AboveWithin(const std::string& field, double value, double minimum, double maximum) {
    // Differs from Within only in "<=", which shuts out the minimum itself; used where zero, or
    // equality with another field, is not acceptable.
    if (!std::isfinite(value) || value <= minimum || value > maximum) {
        Fail(field,
             fmt::format("must be above {} and at most {}, not {}", minimum, maximum, value));
    }
}

// Each axis is checked by itself, so the error names the component, such as
// "world.elements[0].physic.position.y". The limit is a cube around the origin, not a distance
// from it.
void Position(const std::string& field, const proto::Vector3& v) {
    Within(field + ".x", v.x(), -kMostCoordinate, kMostCoordinate);
    Within(field + ".y", v.y(), -kMostCoordinate, kMostCoordinate);
    Within(field + ".z", v.z(), -kMostCoordinate, kMostCoordinate);
}

// Names reach logs and every player's screen: 1 to kMostNameBytes bytes without
// control characters.
void Name(const std::string& field, const std::string& name) {
    if (name.empty()) {
        Fail(field, "must not be empty");
    }
    // Counts bytes, not letters: in UTF-8 an accented letter takes two or more of the 64.
    if (name.size() > kMostNameBytes) {
        Fail(field, fmt::format("must be at most {} bytes", kMostNameBytes));
    }
    for (const char c : name) {
        // Where char is signed, the bytes of a multi-byte UTF-8 letter are negative and would fall
        // below 0x20. The cast keeps them at 0x80 and above, so such names pass.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            Fail(field, "must not contain control characters");
        }
    }
}

void Colour(const std::string& field, const proto::Vector3& c) {
    for (const double component : {c.x(), c.y(), c.z()}) {
        // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
        // refused without a separate finite check.
        if (!(component >= 0.0 && component <= 1.0)) {
            Fail(field, fmt::format("components must be between 0 and 1, not {}", component));
        }
    }
}

// The food element named name, if there is one: "<kind>-<index>".
bool IsFoodName(const FoodParameter& food, const std::string& name) {
    for (const FoodKind& kind : food.kinds()) {
        const std::string prefix = kind.name() + "-";
        // A name no longer than the prefix has no index. Skipping it here keeps the index below
        // from being empty, which all_of would accept and std::stoi would throw on.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string index = name.substr(prefix.size());
        // At most nine digits, since 999999999 still fits an int and std::stoi cannot overflow. A
        // leading zero is no match either: "berry-0" can be a food name, "berry-01" cannot.
        if (index.size() > 9 || (index.size() > 1 && index[0] == '0') ||
            !std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // Moves on to the next kind instead of answering no, because one kind's name may begin
            // another's: "a-1-0" fails for kind "a" with index "1-0" but matches kind "a-1" with
            // index "0".
            continue;
        }
        // Indexes run from 0 to count - 1: with a count of 3, "berry-2" is taken and "berry-3" is
        // free. A negative count, not yet refused when CheckGround asks, matches nothing.
        if (std::stoi(index) < kind.count()) {
            return true;
        }
    }
    return false;
}

// Needs the food section too, because ground names must not collide with the names food elements
// get.
void CheckGround(const proto::WorldDatabase& world, const FoodParameter& food) {
    if (world.characters_size() > 0) {
        Fail("world.characters", "must be empty: characters come from players");
    }
    // Checked before the loop, so an oversized list is refused without walking it.
    if (world.elements_size() > kMostGround) {
        Fail("world.elements", fmt::format("may hold at most {} ground elements, not {}",
                                           kMostGround, world.elements_size()));
    }
    std::set<std::string> names;
    for (int i = 0; i < world.elements_size(); ++i) {
        const proto::Element& element = world.elements(i);
        const std::string field = fmt::format("world.elements[{}]", i);
        Name(field + ".name", element.name());
        // insert reports false in second when the name is already in the set, so the later of two
        // equal names is the one reported.
        if (!names.insert(element.name()).second) {
            Fail(field + ".name", fmt::format("\"{}\" is used twice", element.name()));
        }
        if (IsFoodName(food, element.name())) {
            Fail(field + ".name",
                 fmt::format("\"{}\" is the name of a food element", element.name()));
        }
        if (element.type_enum() != proto::TYPE_GROUND) {
            Fail(field + ".type_enum", "must be TYPE_GROUND (food comes from food.kinds)");
        }
        AboveWithin(field + ".physic.radius", element.physic().radius(), 0.0, kMostRadius);
        Within(field + ".physic.mass", element.physic().mass(), 0.0, kMostGroundMass);
        Position(field + ".physic.position", element.physic().position());
        Colour(field + ".color", element.color());
    }
    // Can only be decided after the loop, as any of the elements may be the earth. It also catches
    // an empty list, for which the loop does nothing.
    if (!names.contains(kEarthName)) {
        Fail("world.elements", fmt::format("need a ground element named \"{}\"", kEarthName));
    }
}

void CheckPlayerParameter(const proto::PlayerParameter& p) {
    const std::string f = "world.player_parameter.";
    Within(f + "vertical_speed", p.vertical_speed(), 0.0, kMostSpeed);
    Within(f + "horizontal_speed", p.horizontal_speed(), 0.0, kMostSpeed);
    Within(f + "boost_speed", p.boost_speed(), 0.0, kMostSpeed);
    AboveWithin(f + "start_mass", p.start_mass(), 1.0, kMostMass);
    Within(f + "drop_height", p.drop_height(), 0.0, kMostRadius);
    Within(f + "penalty", p.penalty(), 0.0, kMostMass);
    Within(f + "living_cost", p.living_cost(), 0.0, kMostMass);
    Within(f + "friction", p.friction(), 0.0, kMostSpeed);
    // The lower end is the file's own start_mass, checked just above. With a start_mass of 10, a
    // victory_size of 10 is refused, so a new character has not already reached the winning size.
    AboveWithin(f + "victory_size", p.victory_size(), p.start_mass(), kMostMass);
    AboveWithin(f + "max_upgrade_grow", p.max_upgrade_grow(), 0.0, kMostMass);
    AboveWithin(f + "disconnection_timeout", p.disconnection_timeout(), 0.0, kMostSeconds);
    AboveWithin(f + "eat_speed", p.eat_speed(), 0.0, kMostMass);
    // The loop below passes an empty list without complaint, so emptiness needs its own check.
    if (p.color_parameters_size() == 0) {
        Fail(f + "color_parameters", "must offer at least one colour");
    }
    for (int i = 0; i < p.color_parameters_size(); ++i) {
        Colour(fmt::format("{}color_parameters[{}].color", f, i), p.color_parameters(i).color());
    }
    Within(f + "special_effect_boost.effect_duration", p.special_effect_boost().effect_duration(),
           0.0, kMostSeconds);
    Within(f + "special_effect_boost.cooldown_duration",
           p.special_effect_boost().cooldown_duration(), 0.0, kMostSeconds);
}

// An empty list of kinds is accepted, as is a count of 0: a world may have no food.
void CheckFood(const FoodParameter& food) {
    Within("food.respawn_delay", food.respawn_delay(), 0.0, kMostSeconds);
    Within("food.max_height", food.max_height(), 0.0, kMostRadius);
    std::set<std::string> names;
    // Counted wide: each count is an int32, and so would be their sum.
    std::int64_t total = 0;
    for (int i = 0; i < food.kinds_size(); ++i) {
        const FoodKind& kind = food.kinds(i);
        const std::string field = fmt::format("food.kinds[{}]", i);
        Name(field + ".name", kind.name());
        if (!names.insert(kind.name()).second) {
            Fail(field + ".name", fmt::format("\"{}\" is used twice", kind.name()));
        }
        if (kind.type_enum() == proto::TYPE_GROUND) {
            Fail(field + ".type_enum", "must not be TYPE_GROUND");
        }
        AboveWithin(field + ".mass", kind.mass(), 0.0, kMostMass);
        // Bounds the single count first, so a negative one can never lower the total and hide an
        // excess elsewhere.
        Within(field + ".count", kind.count(), 0.0, static_cast<double>(kMostFood));
        total += kind.count();
        // The error names the kind that crosses the limit: counts of 6000 and 5000 each pass
        // alone, but the second brings the total to 11000 and is reported.
        if (total > kMostFood) {
            Fail(field + ".count",
                 fmt::format("brings the food to {} elements, more than the {} a world may hold",
                             total, kMostFood));
        }
        Colour(field + ".color", kind.color());
    }
}

void CheckRules(const ServerRules& rules) {
    // From 1 to 1000 ticks a second, which keeps the tick period between one second and one
    // millisecond.
    Within("rules.tick_rate", rules.tick_rate(), 1.0, kMostTickRate);
    AboveWithin("rules.radius_scale", rules.radius_scale(), 0.0, kMostRadius);
    AboveWithin("rules.max_speed", rules.max_speed(), 0.0, kMostSpeed);
    Within("rules.position_tolerance", rules.position_tolerance(), 0.0, kMostRadius);
    Within("rules.contact_tolerance", rules.contact_tolerance(), 0.0, kMostRadius);
    Within("rules.end_linger", rules.end_linger(), 0.0, kMostSeconds);
    // The cap is the same byte limit that Name applies to names in the file.
    Within("rules.max_name_length", rules.max_name_length(), 1.0,
           static_cast<double>(kMostNameBytes));
    Within("rules.max_characters", rules.max_characters(), 1.0, kMostCharacters);
    Within("rules.max_streams", rules.max_streams(), 1.0, kMostStreams);
    // The per-connection and per-address limits take their upper end from the matching total, so
    // each total must be checked first. With max_characters at 50, a per-connection limit of 51 is
    // refused.
    Within("rules.max_characters_per_connection", rules.max_characters_per_connection(), 1.0,
           rules.max_characters());
    Within("rules.max_streams_per_connection", rules.max_streams_per_connection(), 1.0,
           rules.max_streams());
    Within("rules.max_characters_per_address", rules.max_characters_per_address(), 1.0,
           rules.max_characters());
    Within("rules.max_streams_per_address", rules.max_streams_per_address(), 1.0,
           rules.max_streams());
    Within("rules.max_watches", rules.max_watches(), 1.0, kMostWatches);
    Within("rules.max_watches_per_connection", rules.max_watches_per_connection(), 1.0,
           rules.max_watches());
    Within("rules.max_watches_per_address", rules.max_watches_per_address(), 1.0,
           rules.max_watches());
    Within("rules.max_connections_per_address", rules.max_connections_per_address(), 1.0,
           kMostConnections);
    Within("rules.max_handshakes_per_address", rules.max_handshakes_per_address(), 1.0,
           kMostConnections);
    Within("rules.play_timeout", rules.play_timeout(), 1.0, kMostSeconds);
    Within("rules.idle_timeout", rules.idle_timeout(), 1.0, kMostSeconds);
    Within("rules.motion_tolerance", rules.motion_tolerance(), 0.0, 1.0);
}

}  // namespace

// When several sections are wrong, only the first in this order is reported. CheckRules comes last
// but depends on none of the others.
void CheckWorldFile(const WorldFile& file) {
    CheckGround(file.world(), file.food());
    Within("world.time", file.world().time(), -1e9, 1e9);
    CheckPlayerParameter(file.world().player_parameter());
    CheckFood(file.food());
    CheckRules(file.rules());
}

WorldFile LoadWorldFile(const std::filesystem::path& path) {
    std::error_code error;
    // Opening a directory as a stream can succeed on some systems, so it is ruled out beforehand.
    // The error_code overload does not throw; a path that does not exist gives false and is
    // reported by the open below.
    if (std::filesystem::is_directory(path, error)) {
        throw std::runtime_error(
            fmt::format("Couldn't open world file: {} (a directory)", path.string()));
    }
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error(fmt::format("Couldn't open world file: {}", path.string()));
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw std::runtime_error(fmt::format("Couldn't read world file: {}", path.string()));
    }
    // Parsing and checking share one handler, so either failure gets the path in front: "<path>:
    // world file: world.elements need a ground element named ...". The errors thrown above already
    // carry the path and stay outside.
    try {
        auto file = vessa::file::LoadProtoFromJsonString<WorldFile>(text);
        CheckWorldFile(file);
        return file;
    } catch (const std::exception& problem) {
        throw std::runtime_error(fmt::format("{}: {}", path.string(), problem.what()));
    }
}

}  // namespace velorin::server
