/*
 * Reads a world file from JSON and checks that its values make a usable world before handing it
 * back. LoadWorldFile parses the text and passes the message to CheckWorldFile, which takes the
 * ground, the time, the player parameters, the food and the rules in turn. The checks only read
 * the message and never correct it; the first one that fails throws through Fail with the path of
 * the field. Most numbers have just a lower bound here, while the tick rate and the colour
 * components are bounded on both sides.
 */
#include "server/world_file.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include <fmt/core.h>

#include "engine/file.h"

namespace velorin::server {

namespace {

// Throws in every case, so a checker that goes on past a test may rely on what was tested.
[[noreturn]] void Fail(const std::string& field, const std::string& what) {
    throw std::runtime_error(fmt::format("world file: {} {}", field, what));
}

// The minimum itself passes. std::isfinite stops the two values the comparison lets through:
// positive infinity, and NaN, which is not less than anything.
void AtLeast(const std::string& field, double value, double minimum) {
    if (!std::isfinite(value) || value < minimum) {
        Fail(field, fmt::format("must be at least {}, not {}", minimum, value));
    }
}

// Strict form of AtLeast: the minimum itself is refused, as for a radius or a mass that must not
// be zero.
void Above(const std::string& field, double value, double minimum) {
    if (!std::isfinite(value) || value <= minimum) {
        Fail(field, fmt::format("must be above {}, not {}", minimum, value));
    }
}

// Any finite position is accepted, however far out. The error names the whole vector, not the
// component that failed.
void Finite(const std::string& field, const proto::Vector3& v) {
    if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z())) {
        Fail(field, "must be finite");
    }
}

void Colour(const std::string& field, const proto::Vector3& c) {
    for (const double component : {c.x(), c.y(), c.z()}) {
        // The negation matters: NaN makes both comparisons false and so ends up refused, where a
        // test for "below 0 or above 1" would let it pass.
        if (!(component >= 0.0 && component <= 1.0)) {
            Fail(field, fmt::format("components must be between 0 and 1, not {}", component));
        }
    }
}

// Each element must have a unique, non-empty name and be ground; the set of names gathered on the
// way then answers whether the earth is there.
void CheckGround(const proto::WorldDatabase& world) {
    if (world.characters_size() > 0) {
        Fail("world.characters", "must be empty: characters come from players");
    }
    std::set<std::string> names;
    for (int i = 0; i < world.elements_size(); ++i) {
        const proto::Element& element = world.elements(i);
        const std::string field = fmt::format("world.elements[{}]", i);
        if (element.name().empty()) {
            Fail(field + ".name", "must not be empty");
        }
        // second is false when the set already holds the name, so the error points at the later of
        // the two elements.
        if (!names.insert(element.name()).second) {
            Fail(field + ".name", fmt::format("\"{}\" is used twice", element.name()));
        }
        if (element.type_enum() != proto::TYPE_GROUND) {
            Fail(field + ".type_enum", "must be TYPE_GROUND (food comes from food.kinds)");
        }
        Above(field + ".physic.radius", element.physic().radius(), 0.0);
        // Unlike the radius, the mass of a ground element may be zero.
        AtLeast(field + ".physic.mass", element.physic().mass(), 0.0);
        Finite(field + ".physic.position", element.physic().position());
        Colour(field + ".color", element.color());
    }
    // Stands after the loop because the earth may be at any index; a world with no elements fails
    // here too.
    if (!names.contains(kEarthName)) {
        Fail("world.elements", fmt::format("need a ground element named \"{}\"", kEarthName));
    }
}

void CheckPlayerParameter(const proto::PlayerParameter& p) {
    const std::string f = "world.player_parameter.";
    AtLeast(f + "vertical_speed", p.vertical_speed(), 0.0);
    AtLeast(f + "horizontal_speed", p.horizontal_speed(), 0.0);
    AtLeast(f + "boost_speed", p.boost_speed(), 0.0);
    Above(f + "start_mass", p.start_mass(), 1.0);
    AtLeast(f + "drop_height", p.drop_height(), 0.0);
    AtLeast(f + "penalty", p.penalty(), 0.0);
    AtLeast(f + "living_cost", p.living_cost(), 0.0);
    AtLeast(f + "friction", p.friction(), 0.0);
    // Compared with the file's own start_mass, which has passed its check by now and is finite.
    // With a start_mass of 10, a victory_size of 10 fails and 10.5 passes.
    Above(f + "victory_size", p.victory_size(), p.start_mass());
    Above(f + "max_upgrade_grow", p.max_upgrade_grow(), 0.0);
    Above(f + "disconnection_timeout", p.disconnection_timeout(), 0.0);
    Above(f + "eat_speed", p.eat_speed(), 0.0);
    // Without this an empty list would get through, since the loop below would have nothing to
    // check.
    if (p.color_parameters_size() == 0) {
        Fail(f + "color_parameters", "must offer at least one colour");
    }
    for (int i = 0; i < p.color_parameters_size(); ++i) {
        Colour(fmt::format("{}color_parameters[{}].color", f, i), p.color_parameters(i).color());
    }
    AtLeast(f + "special_effect_boost.effect_duration", p.special_effect_boost().effect_duration(),
            0.0);
    AtLeast(f + "special_effect_boost.cooldown_duration",
            p.special_effect_boost().cooldown_duration(), 0.0);
}

// No kinds at all, or a kind with a count of 0, is valid and gives a world without that food.
void CheckFood(const FoodParameter& food) {
    AtLeast("food.respawn_delay", food.respawn_delay(), 0.0);
    AtLeast("food.max_height", food.max_height(), 0.0);
    std::set<std::string> names;
    for (int i = 0; i < food.kinds_size(); ++i) {
        const FoodKind& kind = food.kinds(i);
        const std::string field = fmt::format("food.kinds[{}]", i);
        if (kind.name().empty()) {
            Fail(field + ".name", "must not be empty");
        }
        if (!names.insert(kind.name()).second) {
            Fail(field + ".name", fmt::format("\"{}\" is used twice", kind.name()));
        }
        // Ground is described in world.elements alone, where CheckGround demands the opposite
        // type.
        if (kind.type_enum() == proto::TYPE_GROUND) {
            Fail(field + ".type_enum", "must not be TYPE_GROUND");
        }
        Above(field + ".mass", kind.mass(), 0.0);
        // The integer count is converted to double for the helper, which is exact for 32-bit
        // values.
        AtLeast(field + ".count", kind.count(), 0.0);
        Colour(field + ".color", kind.color());
    }
}

void CheckRules(const ServerRules& rules) {
    Above("rules.tick_rate", rules.tick_rate(), 0.0);
    // Above has run first, so NaN, for which this comparison is false, cannot reach it. A rate of
    // exactly 1000, one tick per millisecond, still passes.
    if (rules.tick_rate() > 1000.0) {
        Fail("rules.tick_rate", fmt::format("must be at most 1000, not {}", rules.tick_rate()));
    }
    Above("rules.radius_scale", rules.radius_scale(), 0.0);
    Above("rules.max_speed", rules.max_speed(), 0.0);
    AtLeast("rules.position_tolerance", rules.position_tolerance(), 0.0);
    AtLeast("rules.contact_tolerance", rules.contact_tolerance(), 0.0);
    AtLeast("rules.end_linger", rules.end_linger(), 0.0);
    // These three limits must be at least 1, as zero would leave no room for a name, a character
    // or a stream.
    AtLeast("rules.max_name_length", rules.max_name_length(), 1.0);
    AtLeast("rules.max_characters", rules.max_characters(), 1.0);
    AtLeast("rules.max_streams", rules.max_streams(), 1.0);
}

}  // namespace

// Stops at the first failure, so a file with several mistakes shows them one at a time, in the
// order of these calls.
void CheckWorldFile(const WorldFile& file) {
    CheckGround(file.world());
    if (!std::isfinite(file.world().time())) {
        Fail("world.time", "must be finite");
    }
    CheckPlayerParameter(file.world().player_parameter());
    CheckFood(file.food());
    CheckRules(file.rules());
}

// The open error is thrown outside the try block because it already names the path; inside, the
// handler adds it.
WorldFile LoadWorldFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error(fmt::format("Couldn't open world file: {}", path.string()));
    }
    // Takes the characters straight from the stream buffer, so whitespace and line ends reach the
    // parser as they are in the file.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        auto file = vessa::file::LoadProtoFromJsonString<WorldFile>(text);
        CheckWorldFile(file);
        return file;
    } catch (const std::runtime_error& error) {
        // Puts the path before the message of a runtime_error from the parser or the checks, so
        // the caller learns which file as well as which field.
        throw std::runtime_error(fmt::format("{}: {}", path.string(), error.what()));
    }
}

}  // namespace velorin::server
