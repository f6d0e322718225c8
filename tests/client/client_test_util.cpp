/*
 * Builds small proto messages for client tests and offers two helpers that deal with threads. The
 * builders return by value and set only the fields seen here, leaving the rest at their proto
 * defaults.
 */
#include "tests/client/client_test_util.h"

#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

#include "rules/vector_math.h"

namespace velorin::test {

proto::ClientParameter MakeParameter(const std::string& server_name, bool ssl) {
    proto::ClientParameter parameter;
    parameter.set_server_name(server_name);
    parameter.set_is_ssl_enable(ssl);
    return parameter;
}

proto::Character MakeCharacter(const std::string& name, double mass,
                               const proto::Vector3& position) {
    // The normal is derived from the position, so the character stands upright on a sphere around
    // the origin; the position should not be the origin itself, which has no direction.
    proto::Character character;
    character.set_name(name);
    *character.mutable_color() = MakeVector3(0.2, 0.4, 0.6);
    character.mutable_physic()->set_mass(mass);
    character.mutable_physic()->set_radius(1.0);
    *character.mutable_physic()->mutable_position() = position;
    *character.mutable_normal() = Normalize(position);
    character.set_status_enum(proto::STATUS_ON_GROUND);
    character.set_character_type(proto::CHARACTER_PLAYER);
    return character;
}

proto::Element MakeElement(const std::string& name, const proto::Vector3& position) {
    proto::Element element;
    element.set_name(name);
    element.set_type_enum(proto::TYPE_GREEN);
    element.mutable_physic()->set_radius(0.5);
    *element.mutable_physic()->mutable_position() = position;
    return element;
}

proto::UpdateResponse MakeSnapshot(double time, const std::vector<proto::Character>& characters,
                                   const std::vector<proto::Element>& elements) {
    proto::UpdateResponse snapshot;
    snapshot.set_time(time);
    for (const auto& c : characters) *snapshot.add_characters() = c;
    for (const auto& e : elements) *snapshot.add_elements() = e;
    return snapshot;
}

bool FinishesWithin(std::function<void()> work, std::chrono::milliseconds limit) {
    // The promise is shared with the thread because work may outlast this call; a late set_value
    // then still has a live object to write to.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread([work = std::move(work), done] {
        // An exception leaving work would end the whole process, as nothing on this thread catches
        // it. Whatever work refers to must live as long as it runs, even past the limit.
        work();
        done->set_value();
    }).detach();
    // A future taken from a promise does not block when destroyed, unlike one from std::async, so
    // a timeout really returns here.
    return finished.wait_for(limit) == std::future_status::ready;
}

std::size_t ThreadCount() {
    // Linux lists one directory here for each thread of the process, the calling one included.
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

}  // namespace velorin::test
