/*
 * Builds the worlds, requests and helpers the server tests share. The worlds are protobuf messages
 * filled in by hand, and PlayWorld starts from SmallWorld and overrides what real-time play needs,
 * so a change to SmallWorld reaches both. Log capture pairs a spdlog logger with a sink that keeps
 * messages in memory behind a mutex. The remaining helpers hide an environment variable for a
 * scope, fill in requests, and read a child server's port from its output.
 */
#include "tests/server/server_test_util.h"

#include <cstdlib>

#include <spdlog/sinks/base_sink.h>

#include "rules/vector_math.h"

namespace velorin::test {

namespace {

proto::Element Ground(const std::string& name, double radius, double mass) {
    proto::Element element;
    element.set_name(name);
    element.set_type_enum(proto::TYPE_GROUND);
    element.mutable_physic()->set_radius(radius);
    element.mutable_physic()->set_mass(mass);
    *element.mutable_physic()->mutable_position() = MakeVector3(0, 0, 0);
    return element;
}

// Sets no radius: the world derives it from the mass. The tests find the elements under the kind's
// name and an index, such as "berry-0".
void AddFood(server::WorldFile& file, const std::string& name, double mass, int count) {
    server::FoodKind& kind = *file.mutable_food()->add_kinds();
    kind.set_name(name);
    kind.set_type_enum(proto::TYPE_GREEN);
    *kind.mutable_color() = MakeVector3(0.2, 0.9, 0.2);
    kind.set_mass(mass);
    kind.set_count(count);
}

}  // namespace

server::WorldFile SmallWorld() {
    server::WorldFile file;
    proto::WorldDatabase& world = *file.mutable_world();
    *world.add_elements() = Ground("earth", 100, 0);
    proto::PlayerParameter& p = *world.mutable_player_parameter();
    p.set_vertical_speed(7);
    p.set_horizontal_speed(8);
    p.set_boost_speed(14);
    p.set_start_mass(10);
    p.set_drop_height(5);
    p.set_penalty(0.5);
    // Without a living cost a mass changes only by what a test does, so the expected masses stay
    // round numbers.
    p.set_living_cost(0);
    p.set_friction(0.1);
    p.set_victory_size(20);
    p.set_max_upgrade_grow(5);
    p.set_disconnection_timeout(10);
    p.set_eat_speed(2);
    proto::ColorParameter& red = *p.add_color_parameters();
    red.set_name("red");
    *red.mutable_color() = MakeVector3(1, 0, 0);
    p.mutable_special_effect_boost()->set_effect_duration(1);
    p.mutable_special_effect_boost()->set_cooldown_duration(2);
    AddFood(file, "berry", 1, 1);
    // The crystal's 8 is more than max_upgrade_grow 5, so eating it shows the limit on one bite;
    // the berry's 1 stays below it.
    AddFood(file, "crystal", 8, 1);
    file.mutable_food()->set_respawn_delay(5);
    file.mutable_food()->set_max_height(0);
    server::ServerRules& rules = *file.mutable_rules();
    rules.set_tick_rate(30);
    // Food radii follow from this: 0.5 * cbrt(1) = 0.5 for the berry and 0.5 * cbrt(8) = 1 for the
    // crystal.
    rules.set_radius_scale(0.5);
    rules.set_max_speed(1000);
    rules.set_position_tolerance(2);
    rules.set_contact_tolerance(0);
    rules.set_end_linger(3);
    rules.set_max_name_length(16);
    rules.set_max_characters(4);
    rules.set_max_streams(8);
    rules.set_max_characters_per_connection(4);
    rules.set_max_streams_per_connection(4);
    rules.set_max_characters_per_address(4);
    rules.set_max_streams_per_address(8);
    rules.set_max_watches(8);
    rules.set_max_watches_per_connection(2);
    rules.set_max_watches_per_address(4);
    rules.set_max_connections_per_address(64);
    rules.set_max_handshakes_per_address(200);
    rules.set_play_timeout(30);
    rules.set_idle_timeout(600);
    rules.set_motion_tolerance(0.1);
    return file;
}

server::WorldFile PlayWorld() {
    server::WorldFile file = SmallWorld();
    proto::WorldDatabase& world = *file.mutable_world();
    // g = G M / r² = 6.6743e-11 * 6e13 / 400 ≈ 10.
    *world.mutable_elements(0) = Ground("earth", 20, 6e13);
    // Drops the berry and crystal that SmallWorld added; without this the new berries would come
    // on top of them.
    file.mutable_food()->clear_kinds();
    AddFood(file, "berry", 1, 120);
    file.mutable_food()->set_max_height(0.5);
    file.mutable_rules()->set_max_speed(30);
    file.mutable_rules()->set_contact_tolerance(0.25);
    file.mutable_rules()->set_max_characters(50);
    file.mutable_rules()->set_max_streams(50);
    file.mutable_rules()->set_max_characters_per_connection(50);
    file.mutable_rules()->set_max_streams_per_connection(50);
    file.mutable_rules()->set_max_characters_per_address(50);
    file.mutable_rules()->set_max_streams_per_address(50);
    world.mutable_player_parameter()->set_victory_size(1000);
    return file;
}

void LetOneAddressHoldAll(server::WorldFile& world) {
    server::ServerRules& rules = *world.mutable_rules();
    // Copies the limits as they stand now, so call this after the last change to max_characters or
    // max_streams.
    rules.set_max_characters_per_address(rules.max_characters());
    rules.set_max_streams_per_address(rules.max_streams());
    rules.set_max_connections_per_address(1 << 20);
    rules.set_max_handshakes_per_address(1 << 20);
}

// Logging and reading may happen on different threads; both go through the mutex_ of base_sink.
class CapturedLog::Sink : public spdlog::sinks::base_sink<std::mutex> {
  public:
    std::vector<std::string> Lines() {
        // Returns a copy made under the lock, so the caller can walk it while logging goes on.
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

  protected:
    // base_sink calls this with mutex_ already held, so it must not lock it again. The payload is
    // the bare message, without time or level, and is copied because it is a view that ends with
    // the call.
    void sink_it_(const spdlog::details::log_msg& message) override {
        lines_.emplace_back(message.payload.begin(), message.payload.end());
    }
    void flush_() override {}

  private:
    std::vector<std::string> lines_;
};

CapturedLog::CapturedLog()
    : sink_(std::make_shared<Sink>()),
      logger_(std::make_shared<spdlog::logger>("velorin-server-test", sink_)) {}

std::vector<std::string> CapturedLog::Lines() const {
    return sink_->Lines();
}

std::vector<std::string> CapturedLog::StartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : Lines()) {
        // Searching backwards from position 0 can match only at the start of the line. An empty
        // prefix matches every line.
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

ScopedUnsetVariable::ScopedUnsetVariable(std::string name) : name_(std::move(name)) {
    if (const char* value = std::getenv(name_.c_str())) {
        // Copied before unsetenv, which may invalidate the pointer getenv returned. A variable set
        // to an empty text still counts as set.
        saved_ = value;
    }
    unsetenv(name_.c_str());
}

ScopedUnsetVariable::~ScopedUnsetVariable() {
    // A variable that was not set at the start is left alone here.
    if (saved_) {
        setenv(name_.c_str(), saved_->c_str(), 1);
    }
}

proto::CreateCharacterRequest MakeCreateRequest(const std::string& name) {
    proto::CreateCharacterRequest request;
    request.set_name(name);
    *request.mutable_color() = MakeVector3(1, 0, 0);
    return request;
}

proto::ReportInGameRequest MakeReport(const std::string& name, const proto::Vector3& position,
                                      const proto::Vector3& velocity, const std::string& hit) {
    proto::ReportInGameRequest report;
    report.set_name(name);
    *report.mutable_physic()->mutable_position() = position;
    *report.mutable_physic()->mutable_position_dt() = velocity;
    report.set_potential_hit(hit);
    // Jumping is the default, so a test about behaviour on the ground must set the status itself.
    report.set_status_enum(proto::STATUS_JUMPING);
    return report;
}

int ListeningPort(const ChildProcess& server, const std::string& host) {
    const std::string said = "listening on " + host + ":";
    if (!server.WaitForOutput(said)) return 0;
    const std::string output = server.Output();
    const auto at = output.find(said);
    // atoi stops at the first character that is not a digit, so text after the port does no harm.
    return std::atoi(output.c_str() + at + said.size());
}

}  // namespace velorin::test
